/*
 * Checks how a summary table is split into workbook sheets, how these are named, and whether the
 * written file reads back unchanged. Summaries from make_summary go either through
 * evaluation_workbook_sheets, where the plan is inspected in memory, or through
 * write_evaluation_workbook and the reader. Sheet names first pass safe_sheet_name, which makes a
 * single text acceptable, and then SheetNames, which tells equal ones apart. Later tests cover
 * characters and lengths that the file format restricts, and a write that fails.
 */
#include "fxl_modern/core/errors.h"
#include "fxl_modern/core/xlsx_reader.h"
#include "fxl_modern/services/evaluation_workbook.h"
#include "fxl_modern/services/sheet_names.h"
#include "fxl_modern/services/xlsx_writer.h"
#include "support/summary_builder.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace fxl::services;
using fxl::core::Cell;
using fxl::core::DataTable;
using fxl::test::make_summary;
using fxl::test::SummaryRow;

namespace {

// A discipline table with content adds the "Disziplinen" sheet; tests that pass an empty
// DataTable() expect it to be absent.
DataTable discipline_info() {
    DataTable t;
    t.add_column("Disziplin", {Cell(QString("Sprint"))});
    t.add_column("Richtung", {Cell(QString("min"))});
    t.add_column("Kategorie", {Cell(QString("Sprint"))});
    t.add_column("Messart", {Cell(QString("Zeit"))});
    t.add_column("Einheit", {Cell(QString("s"))});
    return t;
}

QStringList names_of(const std::vector<XlsxSheet>& sheets) {
    QStringList out;
    for (const auto& s : sheets) {
        out << s.name;
    }
    return out;
}

// The class defaults to the group label, which suits groups that are single classes. The person is
// the same in all rows, because these tests look at groups and sexes.
SummaryRow row(const QString& group, const QString& sex, const QString& klasse = QString()) {
    return SummaryRow{group, klasse.isEmpty() ? group : klasse, sex, "Muster", "Kim"};
}

} // namespace

class TestEvaluationWorkbook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sheet_order_with_groups_and_sexes() {
        // The rows are mixed on purpose, so the expected order has to come from sorting: grades by
        // number, then boys before girls.
        const DataTable summary = make_summary({row("10a", "w"), row("5b", "m"), row("5a", "w"),
                                                row("5a", "m"), row("10a", "m"), row("5b", "w")});
        QTemporaryDir dir;
        const QString path = dir.filePath("auswertung.xlsx");
        write_evaluation_workbook(path, summary, discipline_info(), false);
        QCOMPARE(fxl::core::xlsx_sheet_names(path),
                 QStringList({"Rangliste", "Disziplinen", "Gruppe_5a", "5a_Jungen", "5a_Maedchen",
                              "Gruppe_5b", "5b_Jungen", "5b_Maedchen", "Gruppe_10a", "10a_Jungen",
                              "10a_Maedchen"}));
    }

    // Class sheets follow after the last group and are sorted within it, so 5a precedes 6b
    // although the input has 6b first. Group 7 has no boys and therefore no "7_Jungen". Without
    // class sheets, 9 names become 6.
    void class_sheets_come_last() {
        const DataTable summary =
            make_summary({row("5+6", "m", "6b"), row("5+6", "w", "5a"), row("7", "w", "7c")});
        QCOMPARE(names_of(evaluation_workbook_sheets(summary, DataTable(), true)),
                 QStringList({"Rangliste", "Gruppe_5+6", "5+6_Jungen", "5+6_Maedchen", "Gruppe_7",
                              "7_Maedchen", "5+6_5a", "5+6_6b", "7_7c"}));
        QCOMPARE(names_of(evaluation_workbook_sheets(summary, DataTable(), false)).size(), 6);
    }

    void sex_parts_follow_the_ranking() {
        // " M " and "m" are one part; "d" after boys and girls; no sex last
        const DataTable summary = make_summary(
            {row("5a", ""), row("5a", "d"), row("5a", " M "), row("5a", "w"), row("5a", "m")});
        const auto sheets = evaluation_workbook_sheets(summary, DataTable(), false);
        QCOMPARE(names_of(sheets), QStringList({"Rangliste", "Gruppe_5a", "5a_Jungen",
                                                "5a_Maedchen", "5a_d", "5a_OhneGeschlecht"}));
        // Sheet 2 is 5a_Jungen. It refers to the summary by zero-based row numbers: 2 is " M " and
        // 4 is "m", so trimming and ignoring case put both into one part.
        QCOMPARE(*sheets[2].rows, (std::vector<int>{2, 4}));
    }

    void group_labels_and_ties() {
        // "5A" and "5a" have equal keys: character-code order; a missing group is a group
        DataTable summary = make_summary({row("5a", "m"), row("5A", "m"), row("", "m")});
        // Replaces the group of the third row by a truly missing cell, which is labelled "Ohne
        // Gruppe".
        summary.set(2, 0, Cell());
        const auto names = names_of(evaluation_workbook_sheets(summary, DataTable(), false));
        // "A" comes before "a" in character codes, so 5A is first. Sheet names must differ by more
        // than case, so the sheets of 5a get " (2)", while both groups stay separate.
        QCOMPARE(names, QStringList({"Rangliste", "Gruppe_5A", "5A_Jungen", "Gruppe_5a (2)",
                                     "5a_Jungen (2)", "Gruppe_Ohne Gruppe", "Ohne Gruppe_Jungen"}));
    }

    void safe_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("safe");
        // Slash and colon become "-", while blanks and underscores inside the name stay.
        QTest::newRow("forbidden characters") << "Gruppe_2025/26 A:B"
                                              << "Gruppe_2025-26 A-B";
        QTest::newRow("all forbidden") << "a\\b/c*d?e:f[g]h"
                                       << "a-b-c-d-e-f-g-h";
        QTest::newRow("blanks around") << "  5a  "
                                       << "5a";
        // A sheet needs a name, so a text of blanks alone gets a fixed one.
        QTest::newRow("nothing left") << "   "
                                      << "Tabelle";
        // 7 characters of prefix plus 24 of the 40 give the limit of 31.
        QTest::newRow("cut to 31")
            << QString("Gruppe_") + QString(40, 'x') << QString("Gruppe_") + QString(24, 'x');
        // An apostrophe is replaced only at the start or the end of a name.
        QTest::newRow("apostrophes at the ends") << "'5a'"
                                                 << "-5a-";
        QTest::newRow("apostrophe inside stays") << "5'a"
                                                 << "5'a";
        // Tab, U+0001 and U+FFFE are each replaced by one "-", also at the end.
        QTest::newRow("control characters")
            << QString("5") + QChar(0x01) + "a" + QChar(u'\t') + "b" + QChar(0xFFFE) << "5-a-b-";
    }
    void safe_names() {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QCOMPARE(safe_sheet_name(name), safe);
        QVERIFY(safe_sheet_name(name).size() <= 31);
    }

    // SheetNames remembers the names it has handed out, so the result of add() depends on the
    // calls before it.
    void unique_names() {
        SheetNames names;
        // The two texts differ in character 38 only, beyond the cut at 31, so they become equal.
        const QString long_a = safe_sheet_name("Gruppe_" + QString(30, 'x') + "A");
        const QString long_b = safe_sheet_name("Gruppe_" + QString(30, 'x') + "B");
        QCOMPARE(long_a, long_b);
        QCOMPARE(names.add(long_a), long_a);
        const QString second = names.add(long_b);
        // The suffix must fit into the limit: " (2)" takes 4 of 31 characters, so the name is
        // shortened to 27, which is 7 + 20.
        QCOMPARE(second, QString("Gruppe_") + QString(20, 'x') + " (2)");
        QCOMPARE(second.size(), 31);
        QCOMPARE(names.add(long_a), QString("Gruppe_") + QString(20, 'x') + " (3)");
        // case-insensitive for every letter, as spreadsheet programs compare
        QCOMPARE(names.add("Äpfel"), QString("Äpfel"));
        // The comparison ignores case for non-ASCII letters too, but the name keeps the spelling
        // it was given.
        QCOMPARE(names.add("äPFEL"), QString("äPFEL (2)"));
    }

    void long_labels_write_a_valid_workbook() {
        const QString forty(40, 'L');
        // The labels differ only after character 40, so both groups end up with the same shortened
        // sheet names.
        const DataTable summary = make_summary({row(forty, "m"), row(forty + "2", "m")});
        QTemporaryDir dir;
        const QString path = dir.filePath("lang.xlsx");
        write_evaluation_workbook(path, summary, DataTable(), false);
        const QStringList names = fxl::core::xlsx_sheet_names(path);
        // Rangliste plus a group sheet and a boys' sheet for each of the two labels.
        QCOMPARE(names.size(), 5);
        QCOMPARE(names[1], "Gruppe_" + QString(24, 'L'));
        QCOMPARE(names[1].size(), 31);
        QCOMPARE(names[3], "Gruppe_" + QString(20, 'L') + " (2)");
    }

    void characters_xml_cannot_hold_keep_the_workbook_readable() {
        // A class text with a control character names sheets; a name with U+FFFE fills a cell.
        const QString odd_group = QString("5") + QChar(0x0B) + "a";
        DataTable summary = make_summary({row(odd_group, "m"), row("5b", "w")});
        // U+FFFE and U+FFFF are not allowed in XML 1.0, not even as character references, so
        // written as they are they would make the sheet unreadable.
        summary.set(1, summary.column_index("Nachname"),
                    Cell(QString("Mei") + QChar(0xFFFE) + "er" + QChar(0xFFFF)));
        QTemporaryDir dir;
        const QString path = dir.filePath("zeichen.xlsx");
        write_evaluation_workbook(path, summary, DataTable(), false);

        QCOMPARE(
            fxl::core::xlsx_sheet_names(path),
            QStringList({"Rangliste", "Gruppe_5-a", "5-a_Jungen", "Gruppe_5b", "5b_Maedchen"}));
        const DataTable back = fxl::core::read_result_workbook(path);
        QCOMPARE(back.row_count(), 2);
        // Both characters come back as U+FFFD: the text keeps its length, but the original
        // characters are lost.
        QCOMPARE(back.cell_text(1, back.column_index("Nachname")),
                 QString("Mei") + QChar(QChar::ReplacementCharacter) + "er" +
                     QChar(QChar::ReplacementCharacter));
        // the control character inside a cell is the file format's own escape and comes back
        QCOMPARE(back.cell_text(0, back.column_index("Wertungsgruppe")), odd_group);
    }

    void texts_that_look_like_escapes_read_back_as_written_data() {
        QTest::addColumn<QString>("text");
        // The file format reads _xHHHH_ as a character, so written unchanged this would come back
        // as "LaufA".
        QTest::newRow("an escape") << "Lauf_x0041_";
        // This is how the format writes an underscore; unescaped it would come back as "_".
        QTest::newRow("the escaped underscore") << "_x005F_";
        QTest::newRow("lower-case digits") << "_x00e4_ und _x00E4_";
        QTest::newRow("two in a row") << "_x0041__x0042_";
        // Three digits, five digits and a missing final underscore: near misses that must not be
        // decoded.
        QTest::newRow("not four digits") << "_x004_ _x00411_ _x0041";
        // "0x41" and "+041" have four characters and pass as numbers in lenient hexadecimal
        // conversions, so the digits must be checked one by one. An upper-case X starts no escape.
        QTest::newRow("no hexadecimal digits") << "_x0x41_ _x+041_ _X0041_";
        // The text of an escape stands beside the real character it would mean; both must survive
        // side by side.
        QTest::newRow("with a control character") << QString("_x000D_") + QChar(0x0D) + "_";
        // A NUL inside and one at the end show that the text is not cut as a C string would be.
        QTest::newRow("NUL characters") << QString("vor") + QChar(0) + "nach" + QChar(0);
    }
    void texts_that_look_like_escapes_read_back_as_written() {
        QFETCH(QString, text);
        DataTable table;
        // The text serves as column name and as cell, so headers need the same escaping. The
        // second cell has an "x" in front, so the pattern does not start the text.
        table.add_column(text, {Cell(text), Cell(QString("x") + text)});
        QTemporaryDir dir;
        const QString path = dir.filePath("zeichen.xlsx");
        // The sheet points to the table, which must therefore live until the write is done.
        // nullopt selects no rows in particular, so the whole table is written.
        write_xlsx(path, {XlsxSheet{"Rangliste", &table, std::nullopt}});
        const DataTable back = fxl::core::read_result_workbook(path);
        QCOMPARE(back.column_names(), QStringList{text});
        QCOMPARE(back.cell_text(0, 0), text);
        QCOMPARE(back.cell_text(1, 0), QString("x") + text);
    }

    void longest_text_is_cut_to_fit_with_its_escapes() {
        QString text;
        // Ends at 5715 repeats, 40,005 units, which is beyond the cell limit even before escaping.
        while (text.size() < 40000) {
            text += "_x0041_";
        }
        DataTable table;
        table.add_column("Name", {Cell(text)});
        QTemporaryDir dir;
        const QString path = dir.filePath("lang.xlsx");
        write_xlsx(path, {XlsxSheet{"Rangliste", &table, std::nullopt}});
        const QString back = fxl::core::read_result_workbook(path).cell_text(0, 0);
        // What comes back must be an exact beginning of the text; a cut through the middle of an
        // escape could leave other characters at the end.
        QVERIFY(text.startsWith(back));
        // every "_x0041_" is written as "_x005F_x0041_" (13 units), at most 32,767 in the cell
        QVERIFY2(back.size() >= 32767 / 13 * 7 - 7, qPrintable(QString::number(back.size())));
    }

    void empty_summary_gives_only_rangliste() {
        QTemporaryDir dir;
        const QString path = dir.filePath("leer.xlsx");
        // Class sheets are requested, but without groups there is nothing to build them from.
        write_evaluation_workbook(path, DataTable(), DataTable(), true);
        QCOMPARE(fxl::core::xlsx_sheet_names(path), QStringList{"Rangliste"});
        const DataTable back = fxl::core::read_result_workbook(path);
        QCOMPARE(back.column_count(), 0);
        QCOMPARE(back.row_count(), 0);
    }

    void cells_read_back() {
        DataTable summary = make_summary({row("5a", "m"), row("5a", "w")});
        // A text that begins like a formula has to be stored as text, or a spreadsheet program
        // would calculate it.
        summary.set(0, summary.column_index("Nachname"), Cell(QString("=1+1")));
        summary.set(1, summary.column_index("Sprint"), Cell());
        summary.set(1, summary.column_index("Gesamtpunkte"), Cell(12.5));
        QTemporaryDir dir;
        const QString path = dir.filePath("zellen.xlsx");
        write_evaluation_workbook(path, summary, discipline_info(), false);

        const DataTable back = fxl::core::read_result_workbook(path);
        QCOMPARE(back.column_names(), summary.column_names());
        QCOMPARE(back.row_count(), 2);
        const Cell& formula_like = back.at(0, "Nachname");
        QVERIFY(fxl::core::is_text(formula_like));
        QCOMPARE(fxl::core::text_of(formula_like), QString("=1+1"));
        QVERIFY(fxl::core::is_number(back.at(0, "Gesamtpunkte")));
        QCOMPARE(fxl::core::number_of(back.at(1, "Gesamtpunkte")), 12.5);
        QVERIFY(fxl::core::is_missing(back.at(1, "Sprint")));
        // Whole numbers must come back as such, so that the rank reads "1" and not "1.0".
        QVERIFY(back.is_whole_column(back.column_index("Platz")));
        QCOMPARE(back.cell_text(0, back.column_index("Platz")), QString("1"));

        const DataTable info = fxl::core::read_xlsx_sheet(path, "Disziplinen");
        QCOMPARE(info.column_names(),
                 QStringList({"Disziplin", "Richtung", "Kategorie", "Messart", "Einheit"}));
        const DataTable girls = fxl::core::read_xlsx_sheet(path, "5a_Maedchen");
        // The sheet holds only its own part of the summary: the girl is row 1 there and row 0
        // here.
        QCOMPARE(girls.row_count(), 1);
        QCOMPARE(girls.cell_text(0, girls.column_index("Geschlecht")), QString("w"));
    }

    void failed_write_keeps_previous_file() {
        QTemporaryDir dir;
        const QString path = dir.filePath("alt.xlsx");
        write_evaluation_workbook(path, make_summary({row("5a", "m")}), DataTable(), false);
        // Reads the file into a constant through a lambda that is called at once, so the handle is
        // closed before the next write.
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // alt.xlsx is a file, so it cannot serve as the folder of x.xlsx and the write must fail,
        // without touching alt.xlsx itself.
        QVERIFY_THROWS_EXCEPTION(fxl::core::FileError,
                                 write_evaluation_workbook(dir.filePath("alt.xlsx/x.xlsx"),
                                                           make_summary({row("5b", "m")}),
                                                           DataTable(), false));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
};

// These tests need no GUI classes, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestEvaluationWorkbook)
#include "tst_evaluation_workbook.moc"
