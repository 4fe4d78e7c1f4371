/*
 * Checks the readers for Excel workbooks, zipped xlsx as well as the older binary xls, against
 * files that the tests write themselves. For xlsx, standard_parts() lists the parts of a small
 * workbook, replaced() swaps one, make() zips the list into a temporary folder, and the path goes
 * to the reader. The xls tests write theirs through write_xls. What comes back is a DataTable,
 * looked at through text_at() or dump(), or else a FormatError for bad content and a FileError for
 * a file that is not there.
 */
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/xlsx_reader.h"
#include "support/xls_writer.h"
#include "support/zip_writer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fxl::core;
using fxl::test::write_zip;
using Entries = std::vector<std::pair<QString, QByteArray>>;

namespace {

// Reads one fixture as raw bytes. The constants below call it during static initialisation, before
// a test is running that could fail, so a missing fixture ends the whole program.
QByteArray part(const QString& name) {
    // FXL_TEST_FIXTURES has to be a string literal set by the build, because the compiler joins it
    // with the literal that follows.
    QFile f(QStringLiteral(FXL_TEST_FIXTURES "/xlsx_parts/") + name);
    if (!f.open(QIODevice::ReadOnly)) {
        qFatal("missing fixture");
    }
    return f.readAll();
}

const QByteArray kRels = part("rels.xml");

// Tab order differs from the part numbering: "Zweites" is sheet2.xml but comes first.
const QByteArray kWorkbook = part("workbook.xml");

const QByteArray kWorkbookRels = part("workbook.xml.rels");

const QByteArray kShared = part("sharedStrings.xml");

// Rows 1, 2, a row without "r" (3) and 5 (row 4 absent); cells without "r"; column C empty.
const QByteArray kSheet1 = part("sheet1.xml");

const QByteArray kSheet2 = part("sheet2.xml");

// The names are paths inside the zip. sheet2.xml is the first tab, "Zweites", and sheet1.xml is
// "Gesamt"; tests that read without a sheet name therefore get sheet2.xml.
Entries standard_parts() {
    return {{"_rels/.rels", kRels},
            {"xl/workbook.xml", kWorkbook},
            {"xl/_rels/workbook.xml.rels", kWorkbookRels},
            {"xl/sharedStrings.xml", kShared},
            {"xl/worksheets/sheet1.xml", kSheet1},
            {"xl/worksheets/sheet2.xml", kSheet2}};
}

// Works on its own copy, so calls can be chained. A name that is not in the list changes nothing
// and raises no complaint: a misspelt one leaves the standard part in place.
Entries replaced(Entries entries, const QString& name, const QByteArray& content) {
    for (auto& [n, c] : entries) {
        if (n == name) {
            c = content;
        }
    }
    return entries;
}

// A sheet of `rows` data rows under the header "Name", "Wert", several megabytes of XML: row i
// holds "Name i" and i. `numbered` gives every row its number, otherwise only the header has
// one and the rest count on. `extra` goes right after the middle row.
QByteArray big_sheet(int rows, bool numbered, const QByteArray& extra = {}) {
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\">"
        "<sheetData><row r=\"1\"><c t=\"inlineStr\"><is><t>Name</t></is></c>"
        "<c t=\"inlineStr\"><is><t>Wert</t></is></c></row>\n";
    for (int i = 1; i <= rows; ++i) {
        // The header takes sheet row 1, so data row i is in sheet row i + 1: "Name 2" is in A3 and
        // has index 1 in the table read back.
        const QByteArray n = QByteArray::number(i + 1);
        // Numbered rows also carry an attribute with the x14ac prefix, which is declared in the
        // worksheet tag above.
        xml += numbered ? "<row r=\"" + n + "\" x14ac:dyDescent=\"0.25\">" : QByteArray("<row>");
        xml += "<c t=\"inlineStr\"><is><t>Name " + QByteArray::number(i) + "</t></is></c><c><v>" +
               QByteArray::number(i) + "</v></c></row>\n";
        // With 40000 rows the extra piece follows sheet row 20001, far from a row 3 that it may
        // repeat.
        if (i == rows / 2) {
            xml += extra;
        }
    }
    return xml + "</sheetData><pageMargins left=\"0.7\" right=\"0.7\"/></worksheet>";
}

// For a missing cell or a number the marker is returned, so a comparison fails with a readable
// value and text_of is called on texts only.
QString text_at(const DataTable& t, int row, const QString& col) {
    const Cell& c = t.at(row, col);
    return is_text(c) ? text_of(c) : QStringLiteral("<not text>");
}

// Every column and cell of a table with its kind, for comparing two readings.
QString dump(const DataTable& t) {
    QStringList out;
    for (int c = 0; c < t.column_count(); ++c) {
        QStringList cells{t.column_name(c) + (t.is_whole_column(c) ? " (whole)" : "")};
        for (int r = 0; r < t.row_count(); ++r) {
            const Cell& cell = t.at(r, c);
            // The kind goes in front, so a number and a text that read alike still differ, and a
            // missing cell ("-") differs from an empty text ("t:").
            cells << (is_missing(cell) ? "-" : (is_number(cell) ? "n:" : "t:") + t.cell_text(r, c));
        }
        out << cells.join(u'|');
    }
    return out.join(u'\n');
}

// A worksheet around the given sheet data, below a header row A, B, C.
QByteArray sheet_around(const QByteArray& rows) {
    // Row 1 is already taken by the header. The dimension says A1:C9 whatever rows are passed in,
    // even when they lie elsewhere.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:x14ac=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac\">"
           "<dimension ref=\"A1:C9\"/><sheetData>"
           "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c>"
           "<c r=\"B1\" t=\"inlineStr\"><is><t>B</t></is></c>"
           "<c r=\"C1\" t=\"inlineStr\"><is><t>C</t></is></c></row>" +
           rows + "</sheetData><pageMargins left=\"0.7\"/></worksheet>";
}

// Sets the uncompressed size in the central directory of one entry to a huge value.
void declare_huge(const QString& path, const QByteArray& entry_name) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    qsizetype pos = 0;
    bool patched = false;
    // Walks the entries of the central directory by their signature. Counted from it, the
    // uncompressed size is at 24, the name length at 28 and the name at 46.
    while ((pos = bytes.indexOf("PK\x01\x02", pos)) >= 0) {
        // Two bytes, the low one first. The casts keep a byte above 0x7F from turning negative and
        // spoiling the sum.
        const auto name_len = static_cast<unsigned char>(bytes[pos + 28]) |
                              (static_cast<unsigned char>(bytes[pos + 29]) << 8);
        if (bytes.mid(pos + 46, name_len) == entry_name) {
            // The field then reads 0xF0F0F0F0, about 4 GB. It stays below 0xFFFFFFFF, which in
            // zip64 archives means that the real size is stored elsewhere.
            for (int i = 0; i < 4; ++i) {
                bytes[pos + 24 + i] = '\xF0';
            }
            patched = true;
        }
        // Steps past this signature; otherwise indexOf would find the same one again and the loop
        // would not end.
        pos += 4;
    }
    // Catches a misspelt entry name, which would leave the archive as it was. QVERIFY returns from
    // this helper only, so the calling test still runs on after a failure.
    QVERIFY(patched);
    // readAll() left the position at the end. The length has not changed, so writing from the
    // start replaces the old content completely.
    f.seek(0);
    f.write(bytes);
}

} // namespace

class TestXlsxReader : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Writes the parts as a zip into the folder that lives as long as the test object, and returns
    // its path. QVERIFY cannot be used here, as it returns without a value.
    QString make(const QString& name, const Entries& entries) {
        const QString path = dir_.filePath(name);
        if (!write_zip(path, entries)) {
            qFatal("cannot write the fixture");
        }
        return path;
    }

private Q_SLOTS:
    void sheet_names_follow_tab_order() {
        QCOMPARE(xlsx_sheet_names(make("a.xlsx", standard_parts())),
                 QStringList({"Zweites", "Gesamt"}));
    }

    void cells_of_every_kind() {
        const DataTable t = read_xlsx_sheet(make("b.xlsx", standard_parts()), "Gesamt");
        // Spalte_5 is the fourth column of the table but the fifth of the sheet: the empty column
        // C is left out, and a column without a header is named after its place in the sheet.
        QCOMPARE(t.column_names(), QStringList({"Nachname", "Punkte", "Notiz", "Spalte_5"}));
        QCOMPARE(t.row_count(), 3); // the missing row 3 is no row of the table
        QCOMPARE(text_at(t, 0, "Nachname"), QString("Müller "));
        // A real carriage return and the literal characters _x000D_ stand in one text, so decoding
        // must turn an escape into the character without touching what is meant literally.
        QCOMPARE(text_at(t, 1, "Nachname"), QString("Zeile\r\nZwei und _x000D_"));
        QCOMPARE(text_at(t, 2, "Nachname"), QString("=SUMME(A1)"));
        QCOMPARE(number_of(t.at(0, "Punkte")), 17.0);
        QCOMPARE(number_of(t.at(1, "Punkte")), 12.5);
        QVERIFY(is_missing(t.at(2, "Punkte")));
        QCOMPARE(text_at(t, 0, "Notiz"), QString("WAHR"));
        QCOMPARE(text_at(t, 1, "Notiz"), QString("inline"));
        QCOMPARE(text_at(t, 2, "Notiz"), QString("Formel"));
        QCOMPARE(text_at(t, 2, "Spalte_5"), QString("#DIV/0!"));
        // The 12.5 in the second row is enough to keep Punkte from being a column of whole
        // numbers.
        QVERIFY(!t.is_whole_column(t.column_index("Punkte")));
    }

    void first_sheet_and_whole_numbers() {
        // starts at B3: the first row with a value is the header, the empty column A is left out
        const DataTable t = read_xlsx_sheet(make("c.xlsx", standard_parts()));
        QCOMPARE(t.column_names(), QStringList({"Nachname", "Punkte"}));
        QCOMPARE(t.row_count(), 2);
        QVERIFY(t.is_whole_column(1));
        QCOMPARE(t.cell_text(0, 1), QString("3"));
        // This row repeats the header's text and stays data: only the first row with a value is
        // taken as the header.
        QCOMPARE(t.cell_text(1, 0), QString("Nachname"));
    }

    void result_workbook_prefers_gesamt() {
        const QString with = make("d.xlsx", standard_parts());
        QCOMPARE(read_result_workbook(with).column_names(),
                 QStringList({"Nachname", "Punkte", "Notiz", "Spalte_5"}));
        // without "Gesamt" the first sheet is read
        QByteArray renamed = kWorkbook;
        renamed.replace("name=\"Gesamt\"", "name=\"Andere\"");
        const QString without =
            make("e.xlsx", replaced(standard_parts(), "xl/workbook.xml", renamed));
        QCOMPARE(read_result_workbook(without).column_names(), QStringList({"Nachname", "Punkte"}));
        // The fallback belongs to read_result_workbook alone; asking read_xlsx_sheet by name for a
        // sheet that is not there is an error.
        QVERIFY_THROWS_EXCEPTION(FormatError, read_xlsx_sheet(without, "Gesamt"));
    }

    // Large sheets are read in pieces on several threads; what comes out is what one reading
    // in document order gives.
    void large_sheets_read_as_a_whole_data() {
        QTest::addColumn<QByteArray>("sheet");
        QTest::addColumn<QString>("second_row");
        const int n = 40000;
        QTest::newRow("numbered rows, namespaced attributes") << big_sheet(n, true) << "Name 2";
        QTest::newRow("rows counting on") << big_sheet(n, false) << "Name 2";
        // The comment holds what looks like a row, and a plain search for row tags would take it
        // for one.
        QTest::newRow("a comment between rows")
            << big_sheet(n, true, "<!-- <row r=\"5\"><c><v>1</v></c></row> -->") << "Name 2";
        // the later of two cells at one place wins, also when the sheet is far apart
        QTest::newRow("the same place again, far down")
            << big_sheet(n, true,
                         "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Spät</t></is></c>"
                         "<c r=\"B3\"><v>2</v></c></row>")
            << "Spät";
    }
    void large_sheets_read_as_a_whole() {
        QFETCH(QByteArray, sheet);
        QFETCH(QString, second_row);
        // Guards the test data itself: a sheet that had become small would no longer be the case
        // this test is about.
        QVERIFY(sheet.size() > 2 * 1024 * 1024);
        const DataTable t = read_xlsx_sheet(
            make("big.xlsx", replaced(standard_parts(), "xl/worksheets/sheet1.xml", sheet)),
            "Gesamt");
        QCOMPARE(t.column_names(), QStringList({"Name", "Wert"}));
        // This also holds when row 3 comes a second time: its cells replace the earlier ones and
        // add no row.
        QCOMPARE(t.row_count(), 40000);
        QCOMPARE(text_at(t, 0, "Name"), QString("Name 1"));
        QCOMPARE(text_at(t, 1, "Name"), second_row);
        QCOMPARE(t.cell_text(1, 1), QString("2"));
        // Indexes 19999 and 20000 lie on either side of the place where the extra piece goes in,
        // so a row lost or counted twice there would show; 39999 is the last row.
        for (const int row : {19999, 20000, 39999}) {
            QCOMPARE(text_at(t, row, "Name"), QStringLiteral("Name %1").arg(row + 1));
            QCOMPARE(number_of(t.at(row, "Wert")), double(row + 1));
        }
        QVERIFY(t.is_whole_column(1));
    }

    // Sheets are read by a quick scanner of their sheet data where it takes them, otherwise by
    // the XML reader; a comment in the sheet data leaves a sheet to the XML reader, and both
    // readings must give the same table, or the same refusal.
    void quick_scan_reads_as_the_xml_reader_data() {
        QTest::addColumn<QByteArray>("rows");
        // References occur in a number as well: B2 spells "12" as &#49;&#x32;, so decoding has to
        // come before the conversion to a number.
        QTest::newRow("entities and character references")
            << QByteArray("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>a &amp; b &lt;c&gt; "
                          "&quot;d&quot; &apos;e&apos; &#65;&#x42;&#xe4;&#x1F600;</t></is></c>"
                          "<c r=\"B2\"><v>&#49;&#x32;</v></c></row>");
        // XML reads "\r\n" and a lone "\r" as a line feed, but a return written as &#13; stays
        // one: A2 comes to x, line feed, y, line feed, z, carriage return, w.
        QTest::newRow("line ends in texts")
            << QByteArray("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>x\r\ny\rz&#13;w</t>"
                          "</is></c><c r=\"B2\" t=\"str\"><v>a\r\nb</v></c></row>");
        // XML allows single quotes, blanks around the equals sign and line breaks or tabs within a
        // tag. The emoji is four bytes of UTF-8 and two units of UTF-16.
        QTest::newRow("quotes, blanks and line breaks in tags")
            << QByteArray("<row\n r = '2' ><c\tr='A2'\r\nt = \"inlineStr\" ><is ><t >Müller "
                          "\xF0\x9F\x98\x80</t ></is ></c ><c r=\"B2\"  ><v > 17 </v></c></row >");
        // In C2, _x000D_ stands for a carriage return and _x005F_ for an underscore, so the text
        // is a return followed by the literal "_x0041_". Decoding the result once more would
        // wrongly make an "A" of it.
        QTest::newRow("rich text, phonetic runs, nested elements")
            << QByteArray("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><r><rPr><b/></rPr>"
                          "<t>Ka</t></r><rPh sb=\"0\" eb=\"1\"><t>nicht</t></rPh><r><t "
                          "xml:space=\"preserve\">nji </t></r></is></c><c r=\"B2\"><v>1<x>2</x>"
                          "3</v></c><c r=\"C2\" t=\"inlineStr\"><is><t>_x000D__x005F_x0041_"
                          "</t></is></c></row>");
        // Cells without a value come in four forms here: an empty v element, a closed cell, a
        // formula alone and a cell with only a style.
        QTest::newRow("the last value, empty and formula cells")
            << QByteArray("<row r=\"2\"><c r=\"A2\"><v>1</v><v>2</v></c><c r=\"B2\"><v/></c>"
                          "<c r=\"C2\"/></row><row r=\"3\"><c r=\"A3\"><f>SUM(B1)</f></c>"
                          "<c r=\"B3\" t=\"str\"><f>A1</f><v>Formel</v></c><c r=\"C3\" s=\"2\"/>"
                          "</row>");
        // Odd cases are among these: an unknown type "zz", a shared index with blanks around it,
        // and an inline text that has only a v element. The test asks that both readings agree on
        // them, not for a certain value.
        QTest::newRow("cell types")
            << QByteArray("<row r=\"2\"><c t=\"b\"><v>1</v></c><c t=\"b\"><v>0</v></c>"
                          "<c t=\"e\"><v>#NV</v></c></row><row><c t=\"d\"><v>2026-06-12</v></c>"
                          "<c t=\"n\"><v>1e3</v></c><c t=\"zz\"><v>x1</v></c></row>"
                          "<row><c t=\"s\"><v> 2 </v></c><c t=\"s\"><v>0</v></c>"
                          "<c t=\"inlineStr\"><v>nur v</v></c></row>");
        // A row without a number follows the one before it, so after row 5 comes row 6, where C6
        // fits. Row 5 then appears again, and its A5 holds "later" in place of 5.
        QTest::newRow("rows and cells without numbers, out of order")
            << QByteArray("<row r=\"5\"><c><v>5</v></c><c><v>6</v></c></row><row><c r=\"C6\">"
                          "<v>7</v></c></row><row r=\"3\"><c r=\"B3\"><v>3</v></c></row>"
                          "<row r=\"5\"><c r=\"A5\"><v>later</v></c></row>");
        QTest::newRow("a declared prefix")
            << QByteArray("<row r=\"2\" spans=\"1:3\" x14ac:dyDescent=\"0.25\"><c r=\"A2\" "
                          "x14ac:x=\"1\"><v>9</v></c></row>");
        // The same bytes may mean different things: in row 3 a plain 4 is a number, while the 4
        // with t="s" points to a shared text. Code that reuses the result of an equal cell must
        // look at the type as well.
        QTest::newRow("repeated cells")
            << QByteArray("<row r=\"2\"><c t=\"inlineStr\"><is><t>Ehrenurkunde</t></is></c>"
                          "<c><v>4</v></c></row><row r=\"3\"><c t=\"inlineStr\"><is><t>"
                          "Ehrenurkunde</t></is></c><c><v>4</v></c><c t=\"s\"><v>4</v></c>"
                          "</row>");
        // left to the XML reader
        QTest::newRow("a name beyond ASCII")
            << QByteArray("<row r=\"2\"><zähler/><c><v>1</v></c></row>");
        QTest::newRow("CDATA") << QByteArray(
            "<row r=\"2\"><c t=\"str\"><v><![CDATA[<x>]]></v></c></row>");
        QTest::newRow("a namespace declared inside")
            << QByteArray("<row r=\"2\" xmlns:q=\"urn:q\" q:a=\"1\"><c><v>1</v></c></row>");
        // The bytes EF BF BE encode U+FFFE, which XML 1.0 does not allow in a text.
        QTest::newRow("U+FFFE in a text")
            << QByteArray("<row r=\"2\"><c t=\"str\"><v>a\xEF\xBF\xBE</v></c></row>");
        // refused by both
        QTest::newRow("tags that do not match") << QByteArray("<row r=\"2\"><c><v>1</c></v></row>");
        QTest::newRow("an unknown entity") << QByteArray("<row r=\"2\"><c><v>&nbsp;</v></c></row>");
        QTest::newRow("an attribute twice")
            << QByteArray("<row r=\"2\"><c r=\"A2\" r=\"B2\"><v>1</v></c></row>");
        // Unlike x14ac, which sheet_around() declares, the prefix q is bound to nothing.
        QTest::newRow("an undeclared prefix")
            << QByteArray("<row r=\"2\" q:a=\"1\"><c><v>1</v></c></row>");
        QTest::newRow("a control character")
            << QByteArray("<row r=\"2\"><c><v>1\x01</v></c></row>");
        // XML 1.0 does not allow this character even when it is written as a reference.
        QTest::newRow("a bad character reference")
            << QByteArray("<row r=\"2\"><c><v>&#1;</v></c></row>");
        // The last row of an xlsx sheet is 1048576, so this is the first number out of range.
        QTest::newRow("a row number beyond the sheet")
            << QByteArray("<row r=\"1048577\"><c><v>1</v></c></row>");
        QTest::newRow("a missing shared text")
            << QByteArray("<row r=\"2\"><c t=\"s\"><v>99</v></c></row>");
        // The row is not closed either, so the </sheetData> that sheet_around() adds meets an open
        // element.
        QTest::newRow("an element left open") << QByteArray("<row r=\"2\"><c><v>1</v></c>");
    }
    void quick_scan_reads_as_the_xml_reader() {
        QFETCH(QByteArray, rows);
        QString reading[2];
        for (int xml_reader = 0; xml_reader < 2; ++xml_reader) {
            const QByteArray data = xml_reader ? "<!-- aside -->" + rows : rows;
            // Both readings use the same file name, because the error messages name the file and
            // would otherwise differ for that reason alone.
            const QString path =
                make("scan.xlsx",
                     replaced(standard_parts(), "xl/worksheets/sheet1.xml", sheet_around(data)));
            try {
                reading[xml_reader] = dump(read_xlsx_sheet(path, "Gesamt"));
            } catch (const FormatError& e) {
                // The message becomes part of the result, so a refusal matches only the same
                // refusal, and not a table.
                reading[xml_reader] = "refused: " + e.message();
            }
        }
        // Compares the readings with each other only; a value that both get wrong in the same way
        // has to be caught by the tests that name their values.
        QCOMPARE(reading[0], reading[1]);
    }

    void damaged_large_sheet_names_the_part() {
        QByteArray sheet = big_sheet(40000, true);
        // What remains of the old tag becomes text inside the open cell, and the row's end tag
        // then fails to match it. Row 30000 is in the second half, so the damage is met only after
        // much good data.
        sheet.replace("<row r=\"30000\"", "<row r=\"30000\"><c>"); // an element left open
        const QString path =
            make("big_damaged.xlsx", replaced(standard_parts(), "xl/worksheets/sheet1.xml", sheet));
        try {
            read_xlsx_sheet(path, "Gesamt");
            // Reached only when nothing was thrown.
            QFAIL("a damaged sheet must be refused");
        } catch (const FormatError& e) {
            // The error must name the part although the damage lies deep in a sheet that may have
            // been read in pieces.
            QVERIFY2(e.message().contains("xl/worksheets/sheet1.xml"), qPrintable(e.message()));
            QVERIFY(e.message().contains("keine lesbare Excel-Arbeitsmappe"));
        }
        // the result workbook then falls back to its first sheet
        QCOMPARE(read_result_workbook(path).column_names(), QStringList({"Nachname", "Punkte"}));
    }

    void without_shared_strings_and_with_chart_sheet() {
        QByteArray wb = kWorkbook;
        // Puts a chart sheet in front of the others. Its relationship is not of the worksheet
        // kind, so it must neither be listed nor be taken as the first sheet.
        wb.replace("<sheets>", "<sheets><sheet name=\"Diagramm\" sheetId=\"9\" rel:id=\"rId9\"/>");
        QByteArray rels = kWorkbookRels;
        rels.replace("</Relationships>",
                     "<Relationship Id=\"rId9\" "
                     "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                     "chartsheet\" Target=\"chartsheets/sheet1.xml\"/></Relationships>");
        const QByteArray inline_sheet =
            "<worksheet "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>\n"
            "<row><c "
            "t=\"inlineStr\"><is><t>A</t></is></c></row><row><c><v>1</v></c></row></sheetData></"
            "worksheet>";
        // xl/sharedStrings.xml is left out on purpose: the inline sheet can do without it, while
        // sheet1.xml refers to it.
        Entries entries = {{"_rels/.rels", kRels},
                           {"xl/workbook.xml", wb},
                           {"xl/_rels/workbook.xml.rels", rels},
                           {"xl/worksheets/sheet2.xml", inline_sheet},
                           {"xl/worksheets/sheet1.xml", kSheet1}};
        const QString path = make("f.xlsx", entries);
        QCOMPARE(xlsx_sheet_names(path), QStringList({"Zweites", "Gesamt"}));
        const DataTable t = read_xlsx_sheet(path);
        QCOMPARE(t.column_names(), QStringList{"A"});
        QCOMPARE(t.cell_text(0, 0), QString("1"));
        // a sheet that refers to shared strings the file does not have is damaged
        QVERIFY_THROWS_EXCEPTION(FormatError, read_xlsx_sheet(path, "Gesamt"));
    }

    void empty_and_header_only_sheets() {
        const QByteArray empty = "<worksheet "
                                 "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/"
                                 "main\"><sheetData/></worksheet>";
        const QByteArray header =
            "<worksheet "
            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row "
            "r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>";
        // The empty sheet goes into sheet2.xml, the first tab, which is read below without a name;
        // the one with only a header is read as "Gesamt".
        auto parts = replaced(standard_parts(), "xl/worksheets/sheet2.xml", empty);
        parts = replaced(parts, "xl/worksheets/sheet1.xml", header);
        const QString path = make("g.xlsx", parts);
        const DataTable none = read_xlsx_sheet(path);
        QCOMPARE(none.column_count(), 0);
        QCOMPARE(none.row_count(), 0);
        const DataTable only = read_xlsx_sheet(path, "Gesamt");
        QCOMPARE(only.column_names(), QStringList{"Nachname"});
        QCOMPARE(only.row_count(), 0);
    }

    void damaged_files_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QByteArray>("content");
        // The broken sheets replace sheet2.xml because damaged_files() reads the first tab; in
        // sheet1.xml the damage might go unread.
        QTest::newRow("broken sheet xml")
            << "h.xlsx"
            << "xl/worksheets/sheet2.xml" << QByteArray("<worksheet><sheetData><row>");
        QTest::newRow("broken shared strings")
            << "i.xlsx"
            << "xl/sharedStrings.xml" << QByteArray("<sst><si><t>x</si>");
        QTest::newRow("shared index out of range")
            << "j.xlsx"
            << "xl/worksheets/sheet2.xml"
            << QByteArray("<worksheet><sheetData><row><c t=\"s\"><v>99</v></c></row>"
                          "</sheetData></worksheet>");
        // ZZZZZ works out at column 12356630, while the last column of an xlsx sheet is XFD,
        // number 16384.
        QTest::newRow("absurd column") << "k.xlsx"
                                       << "xl/worksheets/sheet2.xml"
                                       << QByteArray("<worksheet><sheetData><row><c r=\"ZZZZZ1\">"
                                                     "<v>1</v></c></row></sheetData></worksheet>");
        QTest::newRow("absurd row") << "l.xlsx"
                                    << "xl/worksheets/sheet2.xml"
                                    << QByteArray("<worksheet><sheetData><row r=\"99999999\">"
                                                  "<c><v>1</v></c></row></sheetData></worksheet>");
        QTest::newRow("no workbook") << "m.xlsx"
                                     << "xl/workbook.xml" << QByteArray();
    }
    void damaged_files() {
        QFETCH(QString, name);
        QFETCH(QString, part);
        QFETCH(QByteArray, content);
        Entries entries;
        for (auto& e : standard_parts()) {
            // Empty content means that the part is left out, not written empty, so the last row
            // gives an archive without a workbook part.
            if (e.first == part && content.isEmpty()) {
                continue;
            }
            entries.push_back(e.first == part ? std::make_pair(e.first, content) : e);
        }
        const QString path = make(name, entries);
        try {
            read_xlsx_sheet(path);
            // Passes only if the reader refused the file, and the handler below then checks the
            // opening of its message.
            QFAIL("a damaged file must be refused");
        } catch (const FormatError& e) {
            QVERIFY2(e.message().startsWith("Die Datei „"), qPrintable(e.message()));
        }
    }

    void foreign_and_missing_files() {
        const QString text = dir_.filePath("liste.xlsx");
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Vorname;Nachname\nAnna;Muster\n");
        // Closing writes out what is still buffered; the readers open the file by its path and
        // might otherwise find it empty.
        f.close();
        QVERIFY_THROWS_EXCEPTION(FormatError, read_xlsx_sheet(text));
        QVERIFY_THROWS_EXCEPTION(FormatError, read_result_workbook(text));
        // The same plain text under the ending .xls, so a choice of reader by ending has to end in
        // a refusal too.
        const QString old = dir_.filePath("alt.xls");
        QVERIFY(QFile::copy(text, old));
        QVERIFY_THROWS_EXCEPTION(FormatError, read_result_workbook(old));
        // A file that is not there gives a FileError, which callers can tell from the FormatError
        // for wrong content.
        QVERIFY_THROWS_EXCEPTION(FileError, read_xlsx_sheet(dir_.filePath("fehlt.xlsx")));
        QVERIFY_THROWS_EXCEPTION(FileError, read_xls_sheet(dir_.filePath("fehlt.xls")));
    }

    void old_binary_format_data() {
        // Compound files, the container of xls, keep streams below 4096 bytes in a mini stream
        // with small sectors of its own, so a reader needs a second way to follow them.
        QTest::addColumn<bool>("small");
        QTest::newRow("regular stream") << false;
        QTest::newRow("mini stream") << true;
    }
    void old_binary_format() {
        using fxl::test::XlsCell;
        QFETCH(bool, small);
        const QString path = dir_.filePath(small ? "klein.xls" : "alt.xls");
        QVERIFY(fxl::test::write_xls(
            path,
            {{"Übersicht", {{XlsCell(QString("Nur"))}, {XlsCell(1.0)}}},
             {"Gesamt",
              {{XlsCell(QString("Nachname")), XlsCell(QString("Gesamtpunkte")), XlsCell()},
               {XlsCell(QString("Müller")), XlsCell(17.0), XlsCell()},
               {XlsCell(), XlsCell(), XlsCell()},
               {XlsCell(QString("Łukasz")), XlsCell(12.5), XlsCell(QString("x"))}}}},
            small));
        QCOMPARE(xls_sheet_names(path), QStringList({"Übersicht", "Gesamt"}));
        // Takes "Gesamt" although it is the second sheet, as for xlsx; the reads without a name
        // further down get "Übersicht".
        const DataTable t = read_result_workbook(path);
        QCOMPARE(t.column_names(), QStringList({"Nachname", "Gesamtpunkte", "Spalte_3"}));
        // Three rows follow the header, but the blank one between the two names is dropped.
        QCOMPARE(t.row_count(), 2);
        QCOMPARE(text_at(t, 1, "Nachname"), QString("Łukasz"));
        QCOMPARE(number_of(t.at(1, "Gesamtpunkte")), 12.5);
        QCOMPARE(read_xls_sheet(path).column_names(), QStringList{"Nur"});
        QVERIFY(read_xls_sheet(path).is_whole_column(0));
        QVERIFY_THROWS_EXCEPTION(FormatError, read_xls_sheet(path, "Fehlt"));
    }

    // The long text is 12 * 420 = 5040 characters, 10080 bytes in UTF-16, while a BIFF8 record
    // holds at most 8224 bytes of data. Another text follows it in the sheet, so a wrongly found
    // end would spoil that one too.
    void old_format_number_and_text_records() {
        using fxl::test::XlsCell;
        // 5000 characters of UTF-16 do not fit one record: the shared strings continue
        const QString long_text = QString("Weitsprung-Ä").repeated(420);
        const QString path = dir_.filePath("records.xls");
        QVERIFY(fxl::test::write_xls(
            path, {{"Tabelle1",
                    {{XlsCell(QString("a")), XlsCell(QString("b")), XlsCell(QString("c")),
                      XlsCell(QString("d"))},
                     {XlsCell(3.0), XlsCell(-7.0), XlsCell(100000.0), XlsCell(long_text)},
                     {XlsCell(2.5), XlsCell(QString("Ergebnis")), XlsCell(42.0),
                      XlsCell(QString("nach dem langen Text"))}}}}));
        const DataTable t = read_xls_sheet(path);
        QCOMPARE(t.column_names(), QStringList({"a", "b", "c", "d"}));
        QCOMPARE(t.row_count(), 2);
        // The column also holds a text, and -7 reads as "-7.0" here, whereas 3 in a column of
        // whole numbers reads as "3".
        QCOMPARE(t.cell_text(0, 1), QString("-7.0"));
        QCOMPARE(number_of(t.at(0, "c")), 100000.0);
        QCOMPARE(text_at(t, 0, "d"), long_text);
        QCOMPARE(number_of(t.at(1, "a")), 2.5);
        QCOMPARE(text_at(t, 1, "b"), QString("Ergebnis"));
        QCOMPARE(number_of(t.at(1, "c")), 42.0);
        QCOMPARE(text_at(t, 1, "d"), QString("nach dem langen Text"));
    }

    void absurd_declared_size_is_refused_before_inflating() {
        const QString path = make("bomb.xlsx", standard_parts());
        // Only the declared size changes and the packed bytes stay intact, so nothing but that
        // number gives cause for a refusal. The entry is the first tab, the one read below.
        declare_huge(path, "xl/worksheets/sheet2.xml");
        try {
            read_xlsx_sheet(path);
            QFAIL("an absurd size must be refused");
        } catch (const FormatError& e) {
            // The word in the message shows that the size was the reason, and not some other
            // damage.
            QVERIFY2(e.message().contains("unplausibel"), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestXlsxReader)
#include "tst_xlsx_reader.moc"
