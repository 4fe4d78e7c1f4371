/*
 * Follows a saved evaluation from the file back to printed certificates. Most tests write a
 * workbook or CSV, load it with _read_certificate_source, pass the table to
 * prepare_certificate_source and check the resulting cells, columns or errors. Two round trips go
 * on to run_certificate_export and read the text of the PDFs back. The test functions share the
 * folder dir_, so a new test needs a file name of its own; "fehlt.csv" in particular must never be
 * written there.
 */
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/certificate_export.h"
#include "fxl_modern/services/certificate_source.h"
#include "fxl_modern/services/evaluation_export.h"
#include "fxl_modern/services/xlsx_writer.h"
#include "support/pdf_reading.h"
#include "support/test_files.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace fxl::services;
using fxl::core::Cell;
using fxl::core::DataTable;

namespace {

using Row = std::vector<Cell>;
// A worksheet: its name and its rows (the first row holds the headers).
using Sheet = std::pair<QString, std::vector<Row>>;

// Makes a text cell whatever the string holds. t("") is an empty text, which is different from the
// missing cell Cell().
Cell t(const QString& s) {
    return Cell(s);
}

// A workbook through the program's own workbook writer; the first row of a sheet holds the
// column names.
void write_workbook(const QString& path, const std::vector<Sheet>& sheets) {
    // Turns the row-wise sheets into column-wise tables. The header row decides the number of
    // columns: longer rows lose their extra cells, while a shorter row would be read past its end,
    // so each row needs at least as many cells as the header.
    std::vector<DataTable> tables;
    for (const auto& [name, rows] : sheets) {
        DataTable table;
        // The test for empty rows comes first because rows[0] does not exist in a sheet without
        // rows; such a sheet becomes a table without columns.
        for (size_t c = 0; !rows.empty() && c < rows[0].size(); ++c) {
            std::vector<Cell> cells;
            for (size_t r = 1; r < rows.size(); ++r) {
                cells.push_back(rows[r][c]);
            }
            table.add_column(fxl::core::text_of(rows[0][c]), cells);
        }
        tables.push_back(std::move(table));
    }
    // A second loop is needed because each XlsxSheet holds a pointer into tables. Taking the
    // addresses while tables still grows would leave them dangling after a reallocation, and
    // tables has to live until write_xlsx returns.
    std::vector<XlsxSheet> out;
    for (size_t s = 0; s < sheets.size(); ++s) {
        out.push_back(XlsxSheet{sheets[s].first, &tables[s], std::nullopt});
    }
    write_xlsx(path, out);
}

// The positions matter: tests overwrite cells by index, such as 4 for Vorname or 1 for Klasse, and
// reads_the_right_worksheet expects the columns back in this order.
const Row kHeader{t("Wertungsgruppe"), t("Klasse"),        t("Geschlecht"), t("Nachname"),
                  t("Vorname"),        t("Punkte_Sprint"), t("Sprint"),     t("Gesamtpunkte"),
                  t("Platz"),          t("Platz_von"),     t("Urkunde"),    t("Wertungsklasse")};

// A summary as the evaluation writes it: one Ehren-, one Sieger-, one Teilnahmeurkunde.
std::vector<Row> summary_rows() {
    // Row 0 is the header, so student i of the table read back is row i + 1 here. Klein covers the
    // gaps: first name and sprint points are missing cells, while the sprint itself is an empty
    // text. The rows come back by value, so a test can change its own copy.
    return {kHeader,
            {t("5a"), t("5a"), t("w"), t("Meyer"), t("Anna"), Cell(1.0), t("7,9 s"), Cell(1.0),
             Cell(1.0), t("1/3"), t("Ehrenurkunde"), t("5a / Mädchen")},
            {t("5a"), t("5a"), t("w"), t("Özdemir"), t("Elif"), Cell(2.0), t("8,1 s"), Cell(2.0),
             Cell(2.0), t("2/3"), t("Siegerurkunde"), t("5a / Mädchen")},
            {t("5a"), t("5a"), t("w"), t("Klein"), Cell(), Cell(), t(""), Cell(3.0), Cell(3.0),
             t("3/3"), t("Teilnahmeurkunde"), t("5a / Mädchen")}};
}

// Gives a marker for a cell that is not text, so a comparison also checks the cell's kind.
// cell_text would not do here, as it writes out numbers too and a number 5 could pass for the text
// "5".
QString text_at(const DataTable& table, int row, const QString& col) {
    const Cell& c = table.at(row, col);
    return fxl::core::is_text(c) ? fxl::core::text_of(c) : QStringLiteral("<not text>");
}

// A results export: five students per class and sex in 5a, 5b and 6a, a sprint and a throw.
QByteArray results_export() {
    // Builds 3 classes × 2 sexes × 5 = 30 students with two lines each, so 60 lines below the
    // header. All values follow from the running number n, which makes each run produce the same
    // file.
    QStringList lines{"Vorname;Nachname;Klasse;Geschlecht;Disziplin;Endwert;Endwert_Anzeige"};
    int n = 0;
    for (const QString klasse : {"5a", "5b", "6a"}) {
        for (const QString sex : {"w", "m"}) {
            for (int i = 0; i < 5; ++i) {
                ++n;
                const QString first = QStringLiteral("Kind%1").arg(n);
                // Every third student gets a long name with an umlaut and a hyphen, the others a
                // very short one. Last names therefore repeat, and only the first name, Kind1 to
                // Kind30, tells the students apart.
                const QString last =
                    n % 3 == 0 ? QStringLiteral("Müller-Lüdenscheidt") : QStringLiteral("Öz");
                // The remainder runs from 0 to 10, so times lie between 7.5 and 8.5. For n = 1, 37
                // % 11 = 4 gives 7.9. Five consecutive n never share a remainder, so no two
                // students of one class and sex have the same time.
                const double sprint = 7.5 + (n * 37 % 11) / 10.0;
                // Works like the sprint with a remainder from 0 to 16, giving 15 to 31. For n = 1,
                // 53 % 17 = 2 gives 17. Within a class and sex these values are distinct as well.
                const double wurf = 15 + (n * 53 % 17);
                lines << QStringList{first,
                                     last,
                                     klasse,
                                     sex,
                                     "Sprint 50 m",
                                     QString::number(sprint),
                                     QString::number(sprint) + " s"}
                             .join(';');
                lines << QStringList{first,
                                     last,
                                     klasse,
                                     sex,
                                     "Ballwurf",
                                     QString::number(wurf),
                                     QString::number(wurf) + " m"}
                             .join(';');
            }
        }
    }
    // The header and names hold umlauts only as Unicode text until here; the bytes written to the
    // file are UTF-8.
    return lines.join('\n').toUtf8() + '\n';
}

// An empty text does not count as missing. A table without rows or columns also gives true, so
// callers check the row count as well.
bool no_missing_cell(const DataTable& table) {
    for (int c = 0; c < table.column_count(); ++c) {
        for (const Cell& cell : table.column(c).cells) {
            if (fxl::core::is_missing(cell)) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(DataTable)

class TestCertificateSource : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private Q_SLOTS:
    void reads_the_right_worksheet_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("sheet_names");
        // Index of the sheet that carries the summary and must be the one chosen.
        QTest::addColumn<int>("summary_sheet");
        // the evaluation workbook has no "Gesamt": its first sheet holds the summary
        QTest::newRow("first sheet")
            << "auswertung.xlsx" << QStringList{"Rangliste", "Gruppe_5a", "5a_Maedchen"} << 0;
        QTest::newRow("Gesamt wins over the first sheet")
            << "alt.xlsx" << QStringList{"Rangliste", "Gesamt"} << 1;
        QTest::newRow("macro workbook") << "makro.xlsm" << QStringList{"Rangliste"} << 0;
        QTest::newRow("upper-case extension") << "GROSS.XLSX" << QStringList{"Rangliste"} << 0;
    }
    void reads_the_right_worksheet() {
        QFETCH(QString, file);
        QFETCH(QStringList, sheet_names);
        QFETCH(int, summary_sheet);
        std::vector<Sheet> sheets;
        // The sheets that must not be chosen get a single column and one data row, so a wrong
        // choice already fails at the row count of 3.
        for (qsizetype i = 0; i < sheet_names.size(); ++i) {
            sheets.emplace_back(sheet_names[i],
                                i == summary_sheet
                                    ? summary_rows()
                                    : std::vector<Row>{{t("Andere")}, {t("Tabelle")}});
        }
        const QString path = dir_.filePath(file);
        write_workbook(path, sheets);

        const DataTable source = prepare_certificate_source(_read_certificate_source(path));
        QCOMPARE(source.row_count(), 3);
        QCOMPARE(source.column_names(),
                 QStringList({"Wertungsgruppe", "Klasse", "Geschlecht", "Nachname", "Vorname",
                              "Punkte_Sprint", "Sprint", "Gesamtpunkte", "Platz", "Platz_von",
                              "Urkunde", "Wertungsklasse"}));
        QCOMPARE(text_at(source, 1, "Nachname"), QString("Özdemir"));
        QCOMPARE(fxl::core::number_of(source.at(1, "Gesamtpunkte")), 2.0);
        // missing cells became empty texts
        QCOMPARE(text_at(source, 2, "Vorname"), QString());
        // In the file, Punkte_Sprint holds numbers for the other two students. After preparation
        // Klein's cell is an empty text, so code that reads such a column has to check the kind of
        // a cell before taking its number.
        QCOMPARE(text_at(source, 2, "Punkte_Sprint"), QString());
        QVERIFY(no_missing_cell(source));
    }

    void numbers_in_text_fields_read_as_typed() {
        // cells a spreadsheet program stored as numbers in columns that hold words
        std::vector<Row> rows = summary_rows();
        // Row 1 of the sheet is row 0 of the table read back, because the header takes row 0. A
        // whole number must come back as "123", not "123.0".
        rows[1][4] = Cell(123.0); // Vorname
        // Class and group of the same student are both changed, since each of the two columns has
        // to be turned into text on its own.
        rows[2][1] = Cell(5.0);   // Klasse
        rows[2][0] = Cell(5.0);   // Wertungsgruppe
        rows[3][3] = Cell(12.5);  // Nachname: not whole, shown as before
        const QString path = dir_.filePath("zahlen.xlsx");
        write_workbook(path, {{"Rangliste", rows}});
        const DataTable source = prepare_certificate_source(_read_certificate_source(path));
        QCOMPARE(text_at(source, 0, "Vorname"), QString("123"));
        QCOMPARE(text_at(source, 1, "Klasse"), QString("5"));
        QCOMPARE(text_at(source, 1, "Wertungsgruppe"), QString("5"));
        QCOMPARE(text_at(source, 2, "Nachname"), QString("12.5"));
        // A neighbour in the column that got 12.5 must keep its text unchanged.
        QCOMPARE(text_at(source, 0, "Nachname"), QString("Meyer"));
        // the points stay numbers
        QCOMPARE(fxl::core::number_of(source.at(1, "Gesamtpunkte")), 2.0);
    }

    void whole_number_columns_with_blanks_read_as_whole() {
        // A workbook stores every number as a real one; a blank cell must not turn a column of
        // years or ranks into 2014.0, while a column with a real decimal stays as it was.
        std::vector<Row> rows = summary_rows();
        // The header must grow together with the rows: write_workbook takes the number of columns
        // from it and would drop the added cells otherwise.
        rows[0].push_back(t("Geburtsjahr"));
        rows[0].push_back(t("Weite"));
        // One pair per student, birth year and distance. The second student has neither, which
        // puts a blank in the middle of both columns.
        const std::vector<std::pair<Cell, Cell>> extra{
            {Cell(2014.0), Cell(4.5)}, {Cell(), Cell()}, {Cell(2013.0), Cell(3.0)}};
        for (size_t r = 0; r < extra.size(); ++r) {
            rows[r + 1].push_back(extra[r].first);
            rows[r + 1].push_back(extra[r].second);
        }
        const QString path = dir_.filePath("jahrgang.xlsx");
        write_workbook(path, {{"Rangliste", rows}});
        const DataTable source = prepare_certificate_source(_read_certificate_source(path));
        // The column holds 2014.0, a blank and 2013.0. All its numbers are whole, so they read
        // without decimals and the blank stays empty.
        QCOMPARE(source.cell_text(0, source.column_index("Geburtsjahr")), QString("2014"));
        QCOMPARE(source.cell_text(1, source.column_index("Geburtsjahr")), QString());
        QCOMPARE(source.cell_text(2, source.column_index("Geburtsjahr")), QString("2013"));
        // Klein has no sprint points
        QCOMPARE(source.cell_text(1, source.column_index("Punkte_Sprint")), QString("2"));
        QCOMPARE(source.cell_text(2, source.column_index("Punkte_Sprint")), QString());
        QCOMPARE(source.cell_text(0, source.column_index("Weite")), QString("4.5"));
        // The choice is made for the column, not the cell: 4.5 in the first row keeps Weite a
        // column of real numbers, so the whole value 3.0 shows its decimal.
        QCOMPARE(source.cell_text(2, source.column_index("Weite")), QString("3.0"));
    }

    void reads_csv_with_canonical_names_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        // The BOM stands in a literal of its own because a hex escape takes in every hex digit
        // that follows, and "first" begins with "f". The header mixes case, blanks, an underscore
        // and English names, all of which must map to the German column names, and the BOM must
        // not stick to the first one.
        QTest::newRow("UTF-8 with BOM, semicolons")
            << "auswertung.csv"
            << QByteArray("\xEF\xBB\xBF"
                          "first name;LAST_NAME ;class;Gender;Gesamtpunkte;Urkunde\n"
                          "Anna;Müller;5a;w;87;Ehrenurkunde\n"
                          "Ben;;5b;m;12.5;Siegerurkunde\n");
        // The single byte FC is "ü" in Windows-1252 but not valid UTF-8, so the reader has to
        // recognise the encoding from the content. The lines also end in CR LF, which must not
        // become part of the last column's name.
        QTest::newRow("Windows-1252, commas, other extension")
            << "auswertung.txt"
            << QByteArray("Vorname,Nachname,Klasse,Geschlecht,Gesamtpunkte,Urkunde\r\n"
                          "Anna,M\xFCller,5a,w,87,Ehrenurkunde\r\n"
                          "Ben,,5b,m,12.5,Siegerurkunde\r\n");
    }
    void reads_csv_with_canonical_names() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        const QString path = fxl::test::write_file(dir_.path(), file, bytes);
        const DataTable source = prepare_certificate_source(_read_certificate_source(path));
        // Both files differ in encoding, separator and header spelling but must lead to the same
        // table.
        QCOMPARE(source.column_names(), QStringList({"Vorname", "Nachname", "Klasse", "Geschlecht",
                                                     "Gesamtpunkte", "Urkunde"}));
        QCOMPARE(source.row_count(), 2);
        QCOMPARE(text_at(source, 0, "Nachname"), QString("Müller"));
        QCOMPARE(text_at(source, 1, "Nachname"), QString());
        // Unlike in a workbook, points from a CSV arrive as text, so later steps have to cope with
        // both kinds.
        QCOMPARE(text_at(source, 1, "Gesamtpunkte"), QString("12.5"));
        QVERIFY(no_missing_cell(source));
    }

    void a_file_without_rows_is_no_source_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("empty evaluation workbook") << "leer.xlsx";
        QTest::newRow("CSV with a header only") << "leer.csv";
    }
    void a_file_without_rows_is_no_source() {
        QFETCH(QString, file);
        const QString path = dir_.filePath(file);
        if (file.endsWith(".xlsx")) {
            // No rows at all, not even a header, so the sheet has no columns either.
            write_workbook(path, {{"Rangliste", {}}});
        } else {
            // This header also lacks required columns such as Klasse. The message expected below
            // is still the one about absent data, so the check for rows has to run before the
            // check for columns.
            fxl::test::write_file(dir_.path(), file, "Vorname;Nachname;Urkunde\n");
        }
        // Reading an empty file is no error and gives a table with 0 rows; only preparing it as a
        // source fails.
        const DataTable read = _read_certificate_source(path);
        QCOMPARE(read.row_count(), 0);
        QString kind;
        QCOMPARE(fxl::test::error_message([&] { prepare_certificate_source(read); }, &kind),
                 QString("Die Auswertung enthält keine Urkundendaten."));
        QCOMPARE(kind, QString("DataError"));
    }

    void required_columns_data() {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("absent");
        const QStringList all{"Klasse",   "Urkunde",    "Vorname",
                              "Nachname", "Geschlecht", "Gesamtpunkte"};
        QTest::newRow("complete") << all << QStringList{};
        // Names are matched after trimming and without regard to case or the blank between words:
        // " gender " counts as Geschlecht, and both "First Name" and "lastname" are understood.
        QTest::newRow("complete under other names")
            << QStringList{"class", "Urkunde", "First Name", "lastname", " gender ", "Gesamtpunkte"}
            << QStringList{};
        QTest::newRow("CSV without Gesamtpunkte")
            << QStringList{"Klasse", "Urkunde", "Vorname", "Nachname", "Geschlecht"}
            << QStringList{"Gesamtpunkte"};
        // "Punkte" is no other name for Gesamtpunkte, so that field is reported along with the
        // four that have no counterpart.
        QTest::newRow("several absent")
            << QStringList{"Vorname", "Punkte"}
            << QStringList{"Klasse", "Urkunde", "Nachname", "Geschlecht", "Gesamtpunkte"};
        // names are compared exactly after canonical naming
        QTest::newRow("Gesamtpunkte in other case")
            << QStringList{"Klasse", "Urkunde", "Vorname", "Nachname", "Geschlecht", "gesamtpunkte"}
            << QStringList{"Gesamtpunkte"};
    }
    void required_columns() {
        QFETCH(QStringList, columns);
        QFETCH(QStringList, absent);
        DataTable table;
        for (const QString& c : columns) {
            // One row is enough, and it is needed: a table without rows would fail with the
            // message about absent data before its columns are looked at.
            table.add_column(c, {t("x")});
        }
        // An empty list of absent fields means the table must be accepted; the remaining checks
        // apply to the error text only.
        if (absent.isEmpty()) {
            QCOMPARE(prepare_certificate_source(table).row_count(), 1);
            return;
        }
        QString kind;
        const QString message =
            fxl::test::error_message([&] { prepare_certificate_source(table); }, &kind);
        const QString prefix = "Die Auswertung enthält nicht die erwarteten Felder: ";
        QVERIFY2(message.startsWith(prefix), qPrintable(message));
        const QStringList named = message.mid(prefix.size()).split(", ");
        // Compared as sets because the order in which the message names the fields is left open.
        QCOMPARE(QSet<QString>(named.begin(), named.end()),
                 QSet<QString>(absent.begin(), absent.end()));
        // The sets hide repeats, so the count makes sure that no field is named twice.
        QCOMPARE(named.size(), absent.size());
        QVERIFY(kind.endsWith("Error"));
    }

    void reading_errors_pass_through() {
        QString kind;
        // Nothing writes this file, so opening it has to fail. A file that cannot be read and one
        // with unusable content are told apart by the kind of error.
        fxl::test::error_message([&] { _read_certificate_source(dir_.filePath("fehlt.csv")); },
                                 &kind);
        QCOMPARE(kind, QString("FileError"));
        // Plain text under the extension of a workbook: the file opens, but it is no zip archive,
        // which an .xlsx must be.
        const QString broken = fxl::test::write_file(dir_.path(), "kaputt.xlsx", "kein zip");
        // Cleared so that the kind from the first call cannot be mistaken for a result of the
        // second.
        kind.clear();
        fxl::test::error_message([&] { _read_certificate_source(broken); }, &kind);
        QCOMPARE(kind, QString("FormatError"));
    }

    void evaluation_export_round_trip_data() {
        QTest::addColumn<bool>("from_csv");
        QTest::newRow("workbook") << false;
        QTest::newRow("result CSV") << true;
    }
    // From the results export through the evaluation workbook (or its CSV) back to the
    // certificates: every student of the summary gets one page of the kind the evaluation gave,
    // in summary order, with the summary's name and points.
    void evaluation_export_round_trip() {
        QFETCH(bool, from_csv);
        // A folder of its own for each data row, as both runs write files with the same names.
        QTemporaryDir dir;
        EvaluationOptions evaluation;
        evaluation.files = {fxl::test::write_file(dir.path(), "ergebnisse.csv", results_export())};
        evaluation.out_xlsx = dir.filePath("fxl_auswertung_2026.xlsx");
        // Asks for the CSV beside the workbook; the "result CSV" run dereferences out_csv below
        // and depends on it.
        evaluation.export_wide_csv = true;
        const EvaluationResult result = run_evaluation_export(evaluation);
        const DataTable& summary = result.summary_df;
        // All 30 students of the export must reach the summary: 3 classes × 2 sexes × 5.
        QCOMPARE(summary.row_count(), 30);

        const QString saved = from_csv ? *result.out_csv : *result.out_xlsx;
        CertificateOptions options;
        options.summary_df = prepare_certificate_source(_read_certificate_source(saved));
        options.out_pdf = dir.filePath("fxl_urkundendruck_alle_urkunden.pdf");
        const CertificateExportResult printed = run_certificate_export(options);
        QCOMPARE(printed.count, summary.row_count());

        // Pairs the text in the column Urkunde with the part of the PDF's name that stands for the
        // kind.
        const std::vector<std::pair<QString, QString>> kinds{
            {"Ehrenurkunde", "ehrenurkunde"},
            {"Siegerurkunde", "siegerurkunde"},
            {"Teilnahmeurkunde", "teilnahmeurkunde"}};
        for (const auto& [kind, slug] : kinds) {
            QStringList expected_pages;
            // Walking the summary from top to bottom and picking one kind gives the pages in the
            // order they must be printed. The expected values come from the evaluation's result in
            // memory, not from the file read back, so a loss on the way through the file shows up
            // here.
            for (int row = 0; row < summary.row_count(); ++row) {
                if (text_at(summary, row, "Urkunde") == kind) {
                    expected_pages
                        << QStringList{"X",
                                       summary.cell_text(row, summary.column_index("Gesamtpunkte")),
                                       text_at(summary, row, "Vorname"),
                                       text_at(summary, row, "Nachname")}
                               .join(' ');
                }
            }
            // Without a student of this kind the comparison below would have nothing to prove, so
            // the made-up results have to yield all three kinds.
            QVERIFY2(!expected_pages.isEmpty(), qPrintable(kind));
            // out_pdf ends in "alle_urkunden", yet the files are written per kind, with that
            // ending replaced by the kind.
            const auto pages = fxl::test::read_pdf_text(
                dir.filePath(QStringLiteral("fxl_urkundendruck_%1.pdf").arg(slug)));
            QStringList pages_read;
            for (const auto& page : pages) {
                pages_read << page.texts().join(' ');
            }
            QCOMPARE(pages_read, expected_pages);
        }
    }

    // The summary written as a workbook reads back as a source from which every certificate
    // prints with its fields where the forms expect them.
    void workbook_round_trip_to_certificates() {
        const QString workbook = dir_.filePath("fxl_auswertung_2026.xlsx");
        // There is no sheet "Gesamt", so the first one must be taken. "Gruppe_5a" repeats the same
        // three students: if sheets were combined, the count below would be 6 instead of 3.
        write_workbook(workbook, {{"Rangliste", summary_rows()},
                                  {"Disziplinen", {{t("Disziplin")}, {t("Sprint")}}},
                                  {"Gruppe_5a", summary_rows()}});
        const DataTable source = prepare_certificate_source(_read_certificate_source(workbook));

        CertificateOptions options;
        options.summary_df = source;
        // The test does not create the folder "druck"; the export has to do so before it writes.
        options.out_pdf = dir_.filePath("druck/fxl_urkundendruck_alle_urkunden.pdf");
        options.organizer = "Talvoren-Grundschule";
        const CertificateExportResult r = run_certificate_export(options);
        QCOMPARE(r.count, 3);
        QCOMPARE(r.created_pdfs,
                 QStringList({dir_.filePath("druck/fxl_urkundendruck_ehrenurkunde.pdf"),
                              dir_.filePath("druck/fxl_urkundendruck_siegerurkunde.pdf"),
                              dir_.filePath("druck/fxl_urkundendruck_teilnahmeurkunde.pdf")}));

        const auto ehren = fxl::test::read_pdf_text(r.created_pdfs[0]);
        QCOMPARE(ehren.size(), size_t(1));
        const auto* anna = ehren[0].find("Anna");
        // find gives a pointer that is null when the text is absent; the check ends the test
        // before the pointer is used.
        QVERIFY(anna);
        // turned: the name's line runs down the sheet at page x = 82 mm
        QVERIFY(anna->box.height() > anna->box.width());
        QVERIFY(qAbs(anna->box.left() + 0.207 * 15 - mm(82)) < 0.1);
        QVERIFY(ehren[0].find("1"));

        const auto sieger = fxl::test::read_pdf_text(r.created_pdfs[1]);
        // The points were stored as 2.0 and must print as "2". First and last name have to share
        // one line.
        QCOMPARE(sieger[0].lines(),
                 QStringList({"X", "2", "Elif Özdemir", "Talvoren-Grundschule"}));
        // a student without first name still gets a centred last name
        const auto teilnahme = fxl::test::read_pdf_text(r.created_pdfs[2]);
        const auto* klein = teilnahme[0].find("Klein");
        QVERIFY(klein);
        // An empty first name must not leave a blank in front of the last name, as that would push
        // "Klein" to the right of the centre at 79 mm.
        QVERIFY(qAbs(klein->box.center().x() - mm(79)) < 0.1);
    }
};

QTEST_GUILESS_MAIN(TestCertificateSource)
#include "tst_certificate_source.moc"
