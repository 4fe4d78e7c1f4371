/*
 * Checks written .xlsx workbooks from several sides: part by part against a reference writer, cell
 * by cell through the project's own reader, and through LibreOffice against the CSV of the same
 * table. A Workbook owns the tables its sheets point into; cases() supplies functions that build
 * such workbooks, and each one is written with inline and with shared texts. The last tests go
 * past the limits of the format and of the archive, where a WorkbookError has to come.
 */
#include "fxl_modern/core/csv_reader.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/xlsx_reader.h"
#include "fxl_modern/services/csv_writer.h"
#include "fxl_modern/services/evaluation_workbook.h"
#include "fxl_modern/services/xlsx_writer.h"
#include "fxl_modern/services/zip_package.h"
#include "support/reference_xlsx_writer.h"
#include "support/summary_builder.h"
#include "support/test_files.h"
#include "support/xlsx_parts.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace fxl::services;
using fxl::core::Cell;
using fxl::core::DataTable;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::time_t kCreated = 1700000000; // 2023-11-14 22:13:20 UTC

// Sheets with the tables they point into.
struct Workbook {
    // The sheets keep plain pointers to these tables. Holding each table by unique_ptr leaves it
    // at its address when the vector grows or when a Workbook is returned from a case; a vector of
    // plain tables would move them and leave the sheets pointing at freed memory.
    std::vector<std::unique_ptr<DataTable>> tables;
    std::vector<XlsxSheet> sheets;

    // Takes over the table and returns a reference to the stored one, which again() can use for
    // further sheets. Without rows the sheet shows the whole table; a given list, even an empty
    // one, chooses the rows.
    const DataTable& add(const QString& name, DataTable table,
                         std::optional<std::vector<int>> rows = std::nullopt) {
        tables.push_back(std::make_unique<DataTable>(std::move(table)));
        sheets.push_back(XlsxSheet{name, tables.back().get(), std::move(rows)});
        return *tables.back();
    }
    // Adds a sheet over a table that is already there. Only its address is kept, so the table must
    // live as long as the sheets are used, as one from add() does. The list may reorder and repeat
    // rows.
    void again(const QString& name, const DataTable& table, std::vector<int> rows) {
        sheets.push_back(XlsxSheet{name, &table, std::move(rows)});
    }
};

// Builds the string from raw UTF-16 units, because decoding UTF-8 cannot produce a lone surrogate.
QString text(std::initializer_list<char16_t> units) {
    QString s;
    for (const char16_t u : units) {
        s.append(QChar(u));
    }
    return s;
}

// Texts a cell can hold and XML cannot, or holds only in an escaped form.
std::vector<Cell> odd_texts() {
    // XML 1.0 allows only tab, line feed and carriage return below U+0020, so the other characters
    // of this loop need the _xHHHH_ form of the spreadsheet format.
    QString controls;
    for (char16_t u = 1; u < 0x20; ++u) {
        controls.append(QChar(u));
    }
    controls.append(QChar(0x7F));
    // A cell holds at most 32767 UTF-16 units. After 32766 letters the limit falls between the two
    // halves of the emoji, where a plain cut would leave a lone surrogate.
    QString emoji_at_the_cut = QString(32766, 'b') + QString::fromUtf8("\xF0\x9F\x98\x80") + "cc";
    // 32760 letters and the seven units of "_x0041_" make exactly 32767, so the limit falls
    // between two sequences that look like escapes.
    QString escape_at_the_cut = QString(32760, 'c') + "_x0041__x0042_";
    QString expanding(40000, QChar(0x01)); // every unit becomes a seven-byte escape
    return {
        Cell(QString("plain")),
        Cell(QString(" leading")),
        Cell(QString("trailing ")),
        Cell(QString("\ttab")),
        Cell(QString("line\n")),
        Cell(QString("\r at the start")),
        Cell(QString("at the end \r")),
        Cell(QString("   ")),
        Cell(QString("a&b<c>d\"e'f &amp;")),
        Cell(controls),
        Cell(QString(" ") + QChar(0x0B)),
        Cell(QString("_x0041_ _x00e4_ _x005F_ _x004_ _X0041_ _x")),
        Cell(QString("=1+1")),
        Cell(QString::fromUtf8("Müller ß € \xF0\x9F\x98\x80 \xE2\x80\xA8 \xC2\xA0nbsp")),
        Cell(text({0xD800, u'x'})),         // a lone high surrogate
        Cell(text({u'x', 0xDC00})),         // a lone low surrogate
        Cell(text({0xDC00, 0xD800})),       // a pair the wrong way round
        Cell(text({0xFFFE, u'-', 0xFFFF})), // characters XML cannot hold at all
        Cell(text({0xFEFF, u'B', u'O', u'M'})),
        Cell(QString(32767, 'x')),
        Cell(QString(32768, 'y')),
        Cell(emoji_at_the_cut),
        Cell(escape_at_the_cut),
        Cell(expanding),
        Cell(QString()),
        Cell(),
    };
}

// Values at the edges of writing a double as text: negative zero, whole numbers around 1e15 and
// 1e16, 2^53 + 1, which a double cannot hold and rounds to 9007199254740992, the smallest and the
// largest positive value. Infinities and NaN have no number form in a sheet at all.
std::vector<Cell> odd_numbers() {
    std::vector<Cell> out{
        Cell(0.0),
        Cell(-0.0),
        Cell(1.0),
        Cell(-3.0),
        Cell(12.5),
        Cell(0.1),
        Cell(1.0 / 3),
        Cell(2e10 / 3),
        Cell(1e15 - 1),
        Cell(1e15),
        Cell(1e16),
        Cell(1234567890123456.0),
        Cell(9007199254740993.0),
        Cell(1e20),
        Cell(1e-5),
        Cell(1e-7),
        Cell(5e-324),
        Cell(std::numeric_limits<double>::max()),
        Cell(-1e300),
        Cell(kInf),
        Cell(-kInf),
        Cell(std::nan("")),
        Cell(),
    };
    QRandomGenerator random(24);
    for (int i = 0; i < 200; ++i) {
        const double mantissa = random.generateDouble() * 2 - 1;
        // Spreads values below 1 in size over the powers from 2^-80 to 2^79, as bounded() leaves
        // out its upper end. The next line gives numbers with at most two decimals: 0.1234567
        // becomes 123457 / 100 = 1234.57.
        out.emplace_back(std::ldexp(mantissa, random.bounded(-80, 80)));
        out.emplace_back(std::round(mantissa * 1e6) / 100);
    }
    return out;
}

// A column of `cells` and, beside it, as many rows of other columns.
DataTable with_neighbours(const QString& name, std::vector<Cell> cells) {
    DataTable t;
    // The size has to be taken before the cells are moved into the table.
    const size_t n = cells.size();
    t.add_column(name, std::move(cells));
    std::vector<Cell> numbers;
    std::vector<Cell> gaps;
    for (size_t i = 0; i < n; ++i) {
        numbers.emplace_back(static_cast<double>(i));
        // Rows 0, 3, 6 and so on stay empty. The others share five texts, rows 1 and 11 both
        // holding "z1", so that shared texts have repetitions to fold together.
        gaps.push_back(i % 3 == 0 ? Cell() : Cell(QString("z%1").arg(i % 5)));
    }
    t.add_column("Nummer", std::move(numbers));
    t.add_column("Lücken", std::move(gaps));
    return t;
}

// Rows with holes: whole blocks of 16 rows without the outer columns, empty rows, empty rows
// at the end. Large enough to be written in several pieces.
DataTable large_table(int rows) {
    DataTable t;
    // Holes below draw no random number, so a change to the hole rule shifts the values of all
    // cells that follow, though the seed stays the same.
    QRandomGenerator random(7);
    for (int c = 0; c < 22; ++c) {
        std::vector<Cell> cells;
        for (int r = 0; r < rows; ++r) {
            const bool outer = c == 0 || c == 21;
            // The first and last columns are empty in each fifth block of 16 rows, beginning with
            // rows 32 to 47 and 112 to 127; the used columns there shrink from 1 to 22 down to 2
            // to 21. Rows 0, 97, 194 and so on and the last three rows are empty in all columns.
            const bool hole = (outer && (r / 16) % 5 == 2) || r % 97 == 0 || r >= rows - 3;
            if (hole) {
                cells.emplace_back();
            } else if (c % 3 == 0) {
                cells.emplace_back(static_cast<double>(random.bounded(1000)));
            } else if (c % 3 == 1) {
                // Eighths such as 125 / 8 = 15.625 are exact in binary, so these fractions have a
                // short decimal form without rounding.
                cells.emplace_back(random.bounded(1000) / 8.0);
            } else {
                // Drawn from 3000 texts, so a large table repeats many of them and the shared form
                // has real work to do.
                cells.emplace_back(QString("Text %1 ä").arg(random.bounded(3000)));
            }
        }
        t.add_column(QString("Spalte %1").arg(c), std::move(cells));
    }
    return t;
}

using Case = std::function<Workbook()>;

// The list is built once, on the first call. It holds functions and not finished workbooks, so a
// large workbook exists only while the row that needs it runs. Test rows refer to a case by its
// index here.
const std::vector<std::pair<const char*, Case>>& cases() {
    static const std::vector<std::pair<const char*, Case>> all{
        {"texts",
         [] {
             Workbook w;
             const DataTable& t = w.add("Texte", with_neighbours("Text", odd_texts()));
             // Rows out of order, with row 3 shown twice, from a table that another sheet of the
             // same workbook uses in full.
             w.again("Texte rückwärts", t, {5, 3, 3, 0, 1});
             return w;
         }},
        {"numbers",
         [] {
             Workbook w;
             w.add("Zahlen", with_neighbours("Zahl", odd_numbers()));
             return w;
         }},
        {"empty tables and headers",
         [] {
             Workbook w;
             w.add("Leer", DataTable());
             DataTable headers;
             // Headers meet the same difficulties as cells: no text, only blanks, a control
             // character, and 40000 letters against the limit of 32767.
             headers.add_column("", {});
             headers.add_column("  ", {});
             headers.add_column(QString("x") + QChar(0x01), {});
             headers.add_column(QString(40000, 'h'), {});
             w.add("Nur Köpfe", headers);
             DataTable one;
             one.add_column("Eins", {Cell(1.0)});
             w.add("Eine Zelle", one);
             DataTable single;
             single.add_column("Allein", {});
             w.add("Ein Kopf", single);
             DataTable blank_rows;
             // Rows 0, 2 and 4 have no value in either column, row 1 has a single number, and row
             // 3 pairs a NaN with a null text.
             blank_rows.add_column("A", {Cell(), Cell(1.0), Cell(), Cell(std::nan("")), Cell()});
             blank_rows.add_column("B", {Cell(), Cell(), Cell(), Cell(QString()), Cell()});
             w.add("Leere Zeilen", blank_rows);
             DataTable none_shown;
             none_shown.add_column("", {Cell(), Cell(std::nan(""))});
             w.add("Nichts", none_shown);
             // An empty list is not the same as no list: the table has five rows, and none of them
             // is to be shown.
             w.add("Keine Zeilen", blank_rows, std::vector<int>{});
             return w;
         }},
        {"sheet names",
         [] {
             Workbook w;
             DataTable t;
             t.add_column("A", {Cell(QString("a"))});
             w.add("A&B <C> \"D\" 'E", t);
             w.add("Gruppe_5+6 Mädchen ß", t);
             // 31 characters is the longest sheet name a spreadsheet program accepts.
             w.add(QString(31, 'L'), t);
             w.add(QString::fromUtf8("\xF0\x9F\x98\x80 Jungen"), t);
             return w;
         }},
        {"large sheets in pieces",
         [] {
             Workbook w;
             const DataTable& t = w.add("Groß", large_table(6000));
             std::vector<int> odd;
             std::vector<int> reversed;
             // Both lists run downwards: the reversed one from 5999 to 0, the odd one from 5999 to
             // 1 with 3000 rows. Neither follows the order in which the table is stored.
             for (int r = 5999; r >= 0; --r) {
                 reversed.push_back(r);
                 if (r % 2 == 1) {
                     odd.push_back(r);
                 }
             }
             w.again("Rückwärts", t, reversed);
             w.again("Ungerade", t, odd);
             return w;
         }},
        {"evaluation workbook",
         [] {
             Workbook w;
             auto summary = std::make_unique<DataTable>(fxl::test::generated_summary(3000, 40));
             DataTable info;
             info.add_column("Disziplin", {Cell(QString("Sprint")), Cell(QString("Wurf"))});
             info.add_column("Richtung", {Cell(QString("min")), Cell(QString("max"))});
             w.tables.push_back(std::make_unique<DataTable>(std::move(info)));
             // At this point back() is the info table, so the summary may only be added
             // afterwards. Moving its unique_ptr into the list leaves the table where it is, and
             // pointers the sheets hold to it stay valid.
             w.sheets = evaluation_workbook_sheets(*summary, *w.tables.back(), true);
             w.tables.push_back(std::move(summary));
             return w;
         }},
    };
    return all;
}

XlsxOptions options(XlsxStrings strings) {
    // The creation time becomes part of the package. The reference writer gets the same kCreated,
    // as the current time would make the two differ.
    return XlsxOptions{strings, QDateTime::fromSecsSinceEpoch(kCreated, Qt::UTC)};
}

} // namespace

class TestXlsxWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void same_parts_as_the_spreadsheet_library_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<XlsxStrings>("strings");
        for (size_t i = 0; i < cases().size(); ++i) {
            // A QByteArray allows the suffix to be appended with a plus; newRow() copies the name,
            // so the temporary may go.
            const QByteArray name = cases()[i].first;
            QTest::newRow(name + ", inline texts") << static_cast<int>(i) << XlsxStrings::Inline;
            QTest::newRow(name + ", shared texts") << static_cast<int>(i) << XlsxStrings::Shared;
        }
    }
    void same_parts_as_the_spreadsheet_library() {
        QFETCH(int, which);
        QFETCH(XlsxStrings, strings);
        const Workbook w = cases()[static_cast<size_t>(which)].second();
        // The parts are compared as read from the archives, not the archive bytes, so two writers
        // may pack the same part differently.
        const auto ours = fxl::test::read_zip_parts(xlsx_bytes(w.sheets, options(strings)));
        QVERIFY2(ours.error.isEmpty(), qPrintable(ours.error));
        const auto library =
            fxl::test::read_zip_parts(fxl::test::reference_xlsx_bytes(w.sheets, strings, kCreated));
        const QString difference = fxl::test::zip_parts_difference(library, ours);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void large_sheets_read_back_cell_for_cell_data() {
        QTest::addColumn<XlsxStrings>("strings");
        QTest::newRow("inline texts") << XlsxStrings::Inline;
        QTest::newRow("shared texts") << XlsxStrings::Shared;
    }
    void large_sheets_read_back_cell_for_cell() {
        QFETCH(XlsxStrings, strings);
        const DataTable table = large_table(20000);
        QTemporaryDir dir;
        const QString path = dir.filePath("gross.xlsx");
        write_xlsx(path, {XlsxSheet{"Groß", &table, std::nullopt}}, options(strings));
        const DataTable back = fxl::core::read_xlsx_sheet(path);
        QCOMPARE(back.column_names(), table.column_names());
        // the reader leaves out the rows without any value
        std::vector<int> shown;
        // shown[r] is the table row that must come back as row r. Row 0 is empty because 0 % 97 is
        // 0, so shown[0] is 1, and the three empty rows at the end are not in the list.
        for (int r = 0; r < table.row_count(); ++r) {
            for (int c = 0; c < table.column_count(); ++c) {
                if (!fxl::core::is_missing(table.at(r, c))) {
                    shown.push_back(r);
                    break;
                }
            }
        }
        QCOMPARE(back.row_count(), static_cast<int>(shown.size()));
        for (int c = 0; c < table.column_count(); ++c) {
            for (int r = 0; r < back.row_count(); ++r) {
                const int t = shown[static_cast<size_t>(r)];
                // There are more than 400,000 cells, so the message is put together only when a
                // cell differs.
                if (!(back.at(r, c) == table.at(t, c))) {
                    QFAIL(qPrintable(QString("row %1, column %2: %3 / %4")
                                         .arg(t)
                                         .arg(c)
                                         .arg(back.cell_text(r, c), table.cell_text(t, c))));
                }
            }
        }
    }

    // Texts that only their escapes carry through the XML come back as written, in either
    // form of texts. "_xHHHH" before a control character was read back as the unit it names
    // (found by fuzz_xlsx_round_trip).
    void escaped_texts_read_back_as_written_data() {
        QTest::addColumn<QString>("written");
        // U+0002 is written as "_x0002_", so the plain text before it would run on to
        // "_x0041_x0002_". A reader finds "_x0041_" in that and makes an "A" of it, unless the
        // first underscore is escaped too.
        QTest::newRow("sequence before a control character") << QString("_x0041") + QChar(0x02);
        // A carriage return needs an escape as well, since an XML parser turns a bare one into a
        // line feed.
        QTest::newRow("sequence before a carriage return") << QString("a_x00e4\r_b");
        QTest::newRow("sequence before a unit separator, twice")
            << QString("_x0041") + QChar(0x1F) + "_x0042" + QChar(0x1F);
        // A tab stands in XML as itself, so no underscore follows and the sequence is never
        // completed.
        QTest::newRow("sequence before a tab stays as it is") << QString("_x0041\t");
        QTest::newRow("sequences one after the other") << QString("_x0041__x0042_");
        // A text that is itself the escape of an underscore; read back carelessly, it would shrink
        // to a single "_".
        QTest::newRow("the underscore's own escape") << QString("_x005F_");
        QTest::newRow("control characters") << QString("\x01\x02\r\x1F") + QChar(0x7F);
        // Two things at once: blanks at the ends, which need xml:space set to preserve, and a text
        // that looks like an escape.
        QTest::newRow("blanks around") << QString("  _x0041  ");
    }
    void escaped_texts_read_back_as_written() {
        QFETCH(QString, written);
        for (const XlsxStrings strings : {XlsxStrings::Inline, XlsxStrings::Shared}) {
            DataTable table;
            table.add_column("Text", {Cell(written)});
            QTemporaryDir dir;
            const QString path = dir.filePath("texte.xlsx");
            write_xlsx(path, {XlsxSheet{"Texte", &table, std::nullopt}}, options(strings));
            const DataTable back = fxl::core::read_xlsx_sheet(path);
            QCOMPARE(back.row_count(), 1);
            QCOMPARE(back.cell_text(0, 0), written);
        }
    }

    // A spreadsheet program reads the workbook as the program's own CSV of the same table has
    // it. Runs where LibreOffice is installed.
    void a_spreadsheet_program_reads_what_the_csv_holds() {
        QString office = QStandardPaths::findExecutable("soffice");
        if (office.isEmpty()) {
            office = QStandardPaths::findExecutable("libreoffice");
        }
        if (office.isEmpty()) {
            QSKIP("LibreOffice is not installed");
        }
        DataTable summary = fxl::test::generated_summary(300, 6);
        const int last = summary.column_index("Nachname");
        // The changed rows hold what a foreign reader is most likely to take differently: blanks
        // at the ends, XML special characters, sequences that look like escapes, a text that looks
        // like a formula, letters outside Latin-1, a fraction and a missing value.
        summary.set(0, last, Cell(QString("  Müller-Lüdenscheidt ")));
        summary.set(1, last, Cell(QString("A&B <C> \"D\" 'E'")));
        summary.set(2, last, Cell(QString("Lauf_x0041_ _x005F_")));
        summary.set(3, last, Cell(QString("=1+1")));
        summary.set(4, last, Cell(QString::fromUtf8("Łukasz \xF0\x9F\x98\x80")));
        summary.set(5, summary.column_index("Gesamtpunkte"), Cell(12.5));
        summary.set(6, summary.column_index("Sprint"), Cell());

        QTemporaryDir dir;
        const QString workbook = dir.filePath("auswertung.xlsx");
        write_xlsx(workbook, {XlsxSheet{"Rangliste", &summary, std::nullopt}});
        QProcess convert;
        convert.setWorkingDirectory(dir.path());
        convert.start(office,
                      {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless",
                       "--norestore", "--convert-to", "csv:Text - txt - csv (StarCalc):59,34,76,1",
                       "--outdir", dir.filePath("lo"), workbook});
        // Up to three minutes, because the program has to set up a new profile before it converts.
        QVERIFY(convert.waitForFinished(180000));
        QCOMPARE(convert.exitCode(), 0);
        // The same reader takes in both CSV files, so different quoting does not count, only the
        // text of the cells.
        const DataTable theirs = fxl::core::read_csv_smart(dir.filePath("lo/auswertung.csv"));

        const QString own = dir.filePath("auswertung.csv");
        write_csv(summary, own);
        const DataTable ours = fxl::core::read_csv_smart(own);
        QCOMPARE(theirs.column_names(), ours.column_names());
        QCOMPARE(theirs.row_count(), ours.row_count());
        for (int r = 0; r < ours.row_count(); ++r) {
            for (int c = 0; c < ours.column_count(); ++c) {
                if (theirs.cell_text(r, c) != ours.cell_text(r, c)) {
                    QFAIL(qPrintable(QString("row %1, %2: %3 / %4")
                                         .arg(r)
                                         .arg(ours.column_name(c), theirs.cell_text(r, c),
                                              ours.cell_text(r, c))));
                }
            }
        }
    }

    void what_the_format_cannot_hold_is_refused_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("too many sheets")
            << "sheets"
            << "Die Excel-Datei konnte nicht geschrieben werden: die Arbeitsmappe hätte 65.527 "
               "Tabellenblätter, eine Excel-Datei fasst aber höchstens 65.526.";
        QTest::newRow("too many rows")
            << "rows"
            << "Die Excel-Datei konnte nicht geschrieben werden: das Tabellenblatt „Rangliste“ "
               "hätte 1.048.577 Zeilen, ein Tabellenblatt fasst aber höchstens 1.048.576.";
        QTest::newRow("too many columns")
            << "columns"
            << "Die Excel-Datei konnte nicht geschrieben werden: das Tabellenblatt „Rangliste“ "
               "hätte 16.385 Spalten, ein Tabellenblatt fasst aber höchstens 16.384.";
        QTest::newRow("a name taken twice")
            << "names"
            << "Die Excel-Datei konnte nicht geschrieben werden: das Tabellenblatt „rangliste“ "
               "ließ sich nicht anlegen.";
        QTest::newRow("a name no spreadsheet program opens")
            << "bad name"
            << "Die Excel-Datei konnte nicht geschrieben werden: das Tabellenblatt „5a/5b“ ließ "
               "sich nicht anlegen.";
    }
    void what_the_format_cannot_hold_is_refused() {
        QFETCH(QString, what);
        QFETCH(QString, message);
        DataTable table;
        std::vector<XlsxSheet> sheets;
        if (what == "sheets") {
            // One sheet more than the 65,526 allowed. All of them point to the same empty table,
            // so the case costs little memory.
            for (int s = 0; s < 65527; ++s) {
                sheets.push_back(XlsxSheet{QString("S%1").arg(s), &table, std::nullopt});
            }
        } else if (what == "rows") {
            // The header takes a row of its own: 1,048,576 data rows and the header make the
            // 1,048,577 that the message names.
            table.add_column("A", std::vector<Cell>(1048576));
            sheets.push_back(XlsxSheet{"Rangliste", &table, std::nullopt});
        } else if (what == "columns") {
            for (int c = 0; c < 16385; ++c) {
                table.add_column(QString::number(c));
            }
            sheets.push_back(XlsxSheet{"Rangliste", &table, std::nullopt});
        } else if (what == "names") {
            // Sheet names must differ in more than upper and lower case. The message names the
            // second sheet, the one that found its name taken.
            sheets = {XlsxSheet{"Rangliste", &table, std::nullopt},
                      XlsxSheet{"rangliste", &table, std::nullopt}};
        } else {
            // A slash is among the characters that a sheet name must not contain.
            sheets = {XlsxSheet{"5a/5b", &table, std::nullopt}};
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("zu_gross.xlsx");
        QString kind;
        QCOMPARE(fxl::test::error_message([&] { write_xlsx(path, sheets); }, &kind), message);
        QCOMPARE(kind, QString("WorkbookError"));
        // A refused workbook must not leave a file behind, not even a partial one.
        QVERIFY(!QFile::exists(path));
    }

    void an_archive_beyond_its_limit_is_refused() {
        // the same check that keeps a workbook below 4 GB, on a smaller limit
        PieceDeflater deflater;
        // 300 equal letters shrink to a few bytes, so the first part fits within 1000. The 2000
        // random bytes below cannot be compressed to any real degree and go past the limit, so the
        // second add() has to throw.
        ZipPackage package(1000);
        package.add("a.xml", {deflater.deflate(std::string(300, 'a'), true)});
        std::string noise;
        QRandomGenerator random(1);
        for (int i = 0; i < 2000; ++i) {
            noise.push_back(static_cast<char>(random.bounded(256)));
        }
        QVERIFY_THROWS_EXCEPTION(fxl::core::WorkbookError,
                                 package.add("b.xml", {deflater.deflate(noise, true)}));
    }
};

QTEST_GUILESS_MAIN(TestXlsxWriter)
#include "tst_xlsx_writer.moc"
