#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/certificate_export.h"
#include "fxl_modern/services/certificate_source.h"
#include "support/pdf_reader.h"
#include "support/test_files.h"
#include "support/zip_writer.h"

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

Cell t(const QString& s) {
    return Cell(s);
}

QString xml_escaped(const QString& s) {
    return s.toHtmlEscaped();
}

// A small workbook as spreadsheet programs write it: texts inline, numbers as numbers, missing
// cells left out.
void write_workbook(const QString& path, const std::vector<Sheet>& sheets) {
    QByteArray workbook = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                          "2006/main\" xmlns:r=\"http://schemas.openxmlformats.org/"
                          "officeDocument/2006/relationships\"><sheets>";
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    std::vector<std::pair<QString, QByteArray>> entries{
        {"_rels/.rels",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
         "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
         "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"}};
    for (size_t s = 0; s < sheets.size(); ++s) {
        const QString n = QString::number(s + 1);
        workbook += QStringLiteral("<sheet name=\"%1\" sheetId=\"%2\" r:id=\"rId%2\"/>")
                        .arg(xml_escaped(sheets[s].first), n)
                        .toUtf8();
        rels += QStringLiteral("<Relationship Id=\"rId%1\" "
                               "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                               "relationships/worksheet\" Target=\"worksheets/sheet%1.xml\"/>")
                    .arg(n)
                    .toUtf8();
        QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<sheetData>";
        for (const Row& row : sheets[s].second) {
            sheet += "<row>";
            for (const Cell& c : row) {
                if (fxl::core::is_number(c)) {
                    sheet += "<c><v>" + QByteArray::number(fxl::core::number_of(c)) + "</v></c>";
                } else if (fxl::core::is_text(c)) {
                    sheet += "<c t=\"inlineStr\"><is><t>" +
                             xml_escaped(fxl::core::text_of(c)).toUtf8() + "</t></is></c>";
                } else {
                    sheet += "<c/>";
                }
            }
            sheet += "</row>";
        }
        sheet += "</sheetData></worksheet>";
        entries.emplace_back("xl/worksheets/sheet" + n + ".xml", sheet);
    }
    workbook += "</sheets></workbook>";
    rels += "</Relationships>";
    entries.emplace_back("xl/workbook.xml", workbook);
    entries.emplace_back("xl/_rels/workbook.xml.rels", rels);
    if (!fxl::test::write_zip(path, entries)) {
        qFatal("cannot write the workbook fixture");
    }
}

const Row kHeader{t("Wertungsgruppe"), t("Klasse"),        t("Geschlecht"), t("Nachname"),
                  t("Vorname"),        t("Punkte_Sprint"), t("Sprint"),     t("Gesamtpunkte"),
                  t("Platz"),          t("Platz_von"),     t("Urkunde"),    t("Wertungsklasse")};

// A summary as the evaluation writes it: one Ehren-, one Sieger-, one Teilnahmeurkunde.
std::vector<Row> summary_rows() {
    return {kHeader,
            {t("5a"), t("5a"), t("w"), t("Meyer"), t("Anna"), Cell(1.0), t("7,9 s"), Cell(1.0),
             Cell(1.0), t("1/3"), t("Ehrenurkunde"), t("5a / Mädchen")},
            {t("5a"), t("5a"), t("w"), t("Özdemir"), t("Elif"), Cell(2.0), t("8,1 s"), Cell(2.0),
             Cell(2.0), t("2/3"), t("Siegerurkunde"), t("5a / Mädchen")},
            {t("5a"), t("5a"), t("w"), t("Klein"), Cell(), Cell(), t(""), Cell(3.0), Cell(3.0),
             t("3/3"), t("Teilnahmeurkunde"), t("5a / Mädchen")}};
}

QString error_of(const std::function<void()>& run, QString* kind = nullptr) {
    try {
        run();
    } catch (const fxl::core::FxlError& e) {
        if (kind != nullptr) {
            *kind = QString::fromLatin1(e.kind());
        }
        return e.message();
    }
    return QStringLiteral("<no error>");
}

QString text_at(const DataTable& table, int row, const QString& col) {
    const Cell& c = table.at(row, col);
    return fxl::core::is_text(c) ? fxl::core::text_of(c) : QStringLiteral("<not text>");
}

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
        QCOMPARE(text_at(source, 2, "Punkte_Sprint"), QString());
        QVERIFY(no_missing_cell(source));
    }

    void reads_csv_with_canonical_names_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("UTF-8 with BOM, semicolons")
            << "auswertung.csv"
            << QByteArray("\xEF\xBB\xBF"
                          "first name;LAST_NAME ;class;Gender;Gesamtpunkte;Urkunde\n"
                          "Anna;Müller;5a;w;87;Ehrenurkunde\n"
                          "Ben;;5b;m;12.5;Siegerurkunde\n");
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
        QCOMPARE(source.column_names(), QStringList({"Vorname", "Nachname", "Klasse", "Geschlecht",
                                                     "Gesamtpunkte", "Urkunde"}));
        QCOMPARE(source.row_count(), 2);
        QCOMPARE(text_at(source, 0, "Nachname"), QString("Müller"));
        QCOMPARE(text_at(source, 1, "Nachname"), QString());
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
            write_workbook(path, {{"Rangliste", {}}});
        } else {
            fxl::test::write_file(dir_.path(), file, "Vorname;Nachname;Urkunde\n");
        }
        const DataTable read = _read_certificate_source(path);
        QCOMPARE(read.row_count(), 0);
        QString kind;
        QCOMPARE(error_of([&] { prepare_certificate_source(read); }, &kind),
                 QString("Die Auswertung enthält keine Urkundendaten."));
        QCOMPARE(kind, QString("DataError"));
    }

    void required_columns_data() {
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QStringList>("absent");
        const QStringList all{"Klasse",   "Urkunde",    "Vorname",
                              "Nachname", "Geschlecht", "Gesamtpunkte"};
        QTest::newRow("complete") << all << QStringList{};
        QTest::newRow("complete under other names")
            << QStringList{"class", "Urkunde", "First Name", "lastname", " gender ", "Gesamtpunkte"}
            << QStringList{};
        QTest::newRow("CSV without Gesamtpunkte")
            << QStringList{"Klasse", "Urkunde", "Vorname", "Nachname", "Geschlecht"}
            << QStringList{"Gesamtpunkte"};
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
            table.add_column(c, {t("x")});
        }
        if (absent.isEmpty()) {
            QCOMPARE(prepare_certificate_source(table).row_count(), 1);
            return;
        }
        QString kind;
        const QString message = error_of([&] { prepare_certificate_source(table); }, &kind);
        const QString prefix = "Die Auswertung enthält nicht die erwarteten Felder: ";
        QVERIFY2(message.startsWith(prefix), qPrintable(message));
        const QStringList named = message.mid(prefix.size()).split(", ");
        QCOMPARE(QSet<QString>(named.begin(), named.end()),
                 QSet<QString>(absent.begin(), absent.end()));
        QCOMPARE(named.size(), absent.size());
        QVERIFY(kind.endsWith("Error"));
    }

    void reading_errors_pass_through() {
        QString kind;
        error_of([&] { _read_certificate_source(dir_.filePath("fehlt.csv")); }, &kind);
        QCOMPARE(kind, QString("FileError"));
        const QString broken = fxl::test::write_file(dir_.path(), "kaputt.xlsx", "kein zip");
        kind.clear();
        error_of([&] { _read_certificate_source(broken); }, &kind);
        QCOMPARE(kind, QString("FormatError"));
    }

    // The summary written as a workbook reads back as a source from which every certificate
    // prints with its fields where the forms expect them.
    void workbook_round_trip_to_certificates() {
        const QString workbook = dir_.filePath("fxl_auswertung_2026.xlsx");
        write_workbook(workbook, {{"Rangliste", summary_rows()},
                                  {"Disziplinen", {{t("Disziplin")}, {t("Sprint")}}},
                                  {"Gruppe_5a", summary_rows()}});
        const DataTable source = prepare_certificate_source(_read_certificate_source(workbook));

        CertificateOptions options;
        options.summary_df = source;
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
        QVERIFY(anna);
        // turned: the name's line runs down the sheet at page x = 82 mm
        QVERIFY(anna->box.height() > anna->box.width());
        QVERIFY(qAbs(anna->box.left() + 0.207 * 15 - mm(82)) < 0.1);
        QVERIFY(ehren[0].find("1"));

        const auto sieger = fxl::test::read_pdf_text(r.created_pdfs[1]);
        QCOMPARE(sieger[0].lines(),
                 QStringList({"X", "2", "Elif Özdemir", "Talvoren-Grundschule"}));
        // a student without first name still gets a centred last name
        const auto teilnahme = fxl::test::read_pdf_text(r.created_pdfs[2]);
        const auto* klein = teilnahme[0].find("Klein");
        QVERIFY(klein);
        QVERIFY(qAbs(klein->box.center().x() - mm(79)) < 0.1);
    }
};

QTEST_GUILESS_MAIN(TestCertificateSource)
#include "tst_certificate_source.moc"
