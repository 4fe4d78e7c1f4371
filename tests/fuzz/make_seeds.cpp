// Writes the seed corpus of every harness into the folder given as the only argument, one
// sub-folder per harness, from the test fixtures, the examples and files the program itself
// writes from them.
#include "fxl_modern/core/table_stream.h"
#include "fxl_modern/core/windows1252.h"
#include "fxl_modern/services/evaluation_export.h"
#include "support/xls_writer.h"
#include "support/zip_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

using namespace fxl;

namespace {

// Root of the corpus. main sets it before the first seed() call, because seed() resolves its
// folders and files against it.
QDir g_out;
// Failed reads and writes are counted and the run goes on, so that one run can report several;
// main turns a count above zero into exit status 1.
int g_failures = 0;

// A file that cannot be opened gives the same empty array as an empty file; only g_failures tells
// them apart. Callers go on and may write a seed from the empty bytes, so the exit status has to
// be heeded.
QByteArray read(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        ++g_failures;
        return {};
    }
    return f.readAll();
}

// Makes the harness's folder on first use, with the corpus root if that is missing too. A seed of
// the same name is overwritten, and other files in the folder stay.
void seed(const QString& harness, const QString& name, const QByteArray& bytes) {
    g_out.mkpath(harness);
    QFile f(g_out.filePath(harness + u'/' + name));
    // write() gives -1 on an error, else the number of bytes taken, so one comparison with the
    // full size catches a failed and a short write.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write seed %s/%s\n", qPrintable(harness), qPrintable(name));
        ++g_failures;
    }
}

QString source(const QString& relative) {
    return QStringLiteral(FXL_SOURCE_ROOT "/") + relative;
}

// The first lines of a text, so that seeds stay small and fast.
QString head(const QString& text, int lines) {
    // mid() stops at the end of the list, so a shorter text is kept whole. A text that ends in a
    // line end and fits gains an empty line: "a\nb\n" cut to 5 lines splits into "a", "b" and ""
    // and comes back as "a\nb\n\n".
    return text.split(u'\n').mid(0, lines).join(u'\n') + u'\n';
}

// One text in each encoding and separator the CSV reader tries.
void csv_variants(const QString& harness, const QString& stem, const QString& text) {
    const QString semi = text;
    QString comma;
    for (const QString& line : text.split(u'\n')) {
        // The text must hold no semicolon inside quotes: this split and the tab replacement below
        // take every semicolon for a separator.
        QStringList fields = line.split(u';');
        for (QString& f : fields) {
            // A decimal comma would otherwise turn into a separator: the field 8,3 s has to be
            // written as "8,3 s" in quotes, or the row would gain a field.
            if (f.contains(u',') || f.contains(u'"')) {
                f = u'"' + f.replace(u'"', QStringLiteral("\"\"")) + u'"';
            }
        }
        comma += fields.join(u',') + u'\n';
    }
    QString tabs = text;
    tabs.replace(u';', u'\t');
    // toUtf8() writes no byte order mark, so its three bytes are put in front by hand; the other
    // UTF-8 variants go without one.
    seed(harness, stem + "_utf8_bom_semikolon.csv", "\xEF\xBB\xBF" + semi.toUtf8());
    seed(harness, stem + "_utf8_komma.csv", comma.toUtf8());
    seed(harness, stem + "_tabulator.csv", tabs.toUtf8());
    seed(harness, stem + "_crlf.csv",
         QString(semi).replace(u'\n', QStringLiteral("\r\n")).toUtf8());
    QByteArray cp1252;
    // Goes by code point and not by UTF-16 unit, so that a character stored as a surrogate pair
    // becomes one "?" and not two.
    for (const char32_t code_point : semi.toUcs4()) {
        cp1252.append(static_cast<char>(core::windows1252_byte(code_point).value_or('?')));
    }
    seed(harness, stem + "_cp1252_semikolon.csv", cp1252);
}

// A missing fixture gives an empty part and a counted failure; the part keeps its place in the
// list.
QByteArray part(const char* name) {
    return read(source(QStringLiteral("tests/fixtures/xlsx_parts/")) + QLatin1String(name));
}

// The names are the paths inside the archive. The zip seed and the parts seed are both made from
// this list, so they hold the same workbook in two forms.
std::vector<std::pair<QString, QByteArray>> standard_parts() {
    return {{"_rels/.rels", part("rels.xml")},
            {"xl/workbook.xml", part("workbook.xml")},
            {"xl/_rels/workbook.xml.rels", part("workbook.xml.rels")},
            {"xl/sharedStrings.xml", part("sharedStrings.xml")},
            {"xl/worksheets/sheet1.xml", part("sheet1.xml")},
            {"xl/worksheets/sheet2.xml", part("sheet2.xml")}};
}

// Contents are not escaped, so a part must not itself hold a line starting with "#PART ". The
// first header also gets a line end in front, since the xlsx harness looks for "\n#PART " to tell
// a set of parts from a lone sheet.
QByteArray as_parts(const std::vector<std::pair<QString, QByteArray>>& parts) {
    QByteArray out;
    for (const auto& [name, content] : parts) {
        out += "\n#PART " + name.toUtf8() + '\n' + content;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    g_out = QDir(QString::fromLocal8Bit(argv[1]));
    // Holds files that are made only to be read back as seeds; the folder is removed when main
    // returns.
    QTemporaryDir work;

    // Round trip through the workbook writer: 3 columns, inline and shared texts, the rows
    // once and 128 times (fuzz_xlsx_round_trip.cpp tells the form).
    static const char round_trip_cells[] = "Jörg\x1eN12.5\x1e_x0041_ & <b>\x1e"
                                           " Zoë \x1eNinf\x1e\x1e"
                                           "U\x00\xd8\x41\x00\x0d\x00\x1eN-0\x1e=1+2\x1e";
    // The length comes from sizeof because the "U" cell holds zero bytes, at which a C string
    // would end; the 1 taken off is the literal's own closing zero. The last 0x1E leaves an empty
    // tenth piece, which the harness drops: 10 / 3 = 3 rows.
    const QByteArray table_cells(round_trip_cells, sizeof round_trip_cells - 1);
    seed("xlsx_round_trip", "inline.bin", QByteArray("\x02\x00") + table_cells);
    seed("xlsx_round_trip", "shared.bin", QByteArray("\x02\x01") + table_cells);
    // 0x02 gives 1 + 2 % 6 = 3 columns. 0x0f has bit 0 set for shared texts, and 15 >> 1 = 7 gives
    // 2^7 = 128 repeats, so the 3 rows become 384.
    seed("xlsx_round_trip", "gross.bin", QByteArray("\x02\x0f") + table_cells);

    // CSV: the examples in every encoding and separator, whole and cut short
    QString export_text =
        QString::fromUtf8(read(source("examples/ergebnisse_sportfest_2026_utf8_komma.csv")));
    seed("csv_reader", "beispiel_komma.csv", head(export_text, 60).toUtf8());
    // Cut by bytes and not by lines, so the last record may end inside a field. The bytes are
    // passed on undecoded, which keeps the file's own encoding.
    seed("csv_reader", "beispiel_cp1252.csv",
         read(source("examples/ergebnisse_sportfest_2026.csv")).left(6000));
    // The rows vary the form of the same field: quotes doubled inside a quoted name, the gender as
    // m, w, W and male, the birthday as 14.03.2014, 2012-07-27 and unbekannt, and a last row
    // without a result.
    const QString sample = QStringLiteral(
        "Vorname;Nachname;Klasse;Geschlecht;Geburtstag;Disziplin;Kategorie;Wertung;Beste_N;"
        "Versuch;Endwert;Endwert_Anzeige\n"
        "Jörg;Müller;5a;m;14.03.2014;Sprint 50 m;sprint;min;1;1;8.3;8,3 s\n"
        "Zoë;Schäfer;5a;w;02.11.2014;Weitsprung;jump;max;2;2;3.45;3,45 m\n"
        "\"Anna \"\"Ann\"\" Maria\";Öz;5b;W;unbekannt;Ballwurf;throw;max;1;1;31;31 m\n"
        "Lukas;Groß;10b;male;2012-07-27;Dauerlauf;endurance;min;1;1;;\n");
    csv_variants("csv_reader", "ergebnisse", sample);

    const QString students =
        QString::fromUtf8(read(source("examples/schuelerlisten/schuelerliste_klassen_5_6.csv")));
    seed("student_intake", "beispiel.csv", head(students, 40).toUtf8());
    // Anna Meyer stands twice, with another Name and with FEMALE against "female " with a trailing
    // space. Ben has no birth date, and the row ";;;;" has five empty fields under six headings.
    csv_variants("student_intake", "liste",
                 QStringLiteral("Name;Vorname;Nachname;Klasse;Geschlecht;Geburtsdatum\n"
                                "x;Anna;Meyer;5a;FEMALE;12.03.2012\n"
                                ";Ben;Öz;5a;m;\n;;;;\n"
                                "y;Anna;Meyer;5a;female ;12.03.2012\n"));

    // workbooks: the fixture parts, as an archive and as parts; the program's own workbook
    const QString fixture_xlsx = work.filePath("fixture.xlsx");
    test::write_zip(fixture_xlsx, standard_parts());
    seed("xlsx_reader", "fixture_archiv.xlsx", read(fixture_xlsx));
    seed("xlsx_reader", "fixture_teile.txt", as_parts(standard_parts()));
    // A bare sheet without a "#PART " line: the xlsx harness compares its scanner with the XML
    // reader only on input of this form.
    seed("xlsx_reader", "nur_blatt.xml", part("sheet1.xml"));

    services::EvaluationOptions evaluation;
    evaluation.files = {work.filePath("ergebnisse.csv")};
    {
        // The inner block closes the file before the export reads it; while f is open, its last
        // bytes may still be in the buffer.
        QFile f(evaluation.files.first());
        if (!f.open(QIODevice::WriteOnly)) {
            ++g_failures;
        }
        f.write(head(export_text, 41).toUtf8());
    }
    evaluation.out_xlsx = work.filePath("auswertung.xlsx");
    evaluation.export_wide_csv = true;
    const services::EvaluationResult written = services::run_evaluation_export(evaluation);
    seed("xlsx_reader", "auswertung.xlsx", read(*written.out_xlsx));
    seed("certificate_source", "auswertung.xlsx", read(*written.out_xlsx));
    seed("certificate_source", "auswertung.csv", read(*written.out_csv));
    // The workbook parts are the fixture's, but sheet1.xml is left out and sheet2.xml is written
    // here. Its texts stand inline and the points as a plain number, so the sheet takes nothing
    // from sharedStrings.xml.
    seed("certificate_source", "auswertung_teile.txt",
         as_parts({{"_rels/.rels", part("rels.xml")},
                   {"xl/workbook.xml", part("workbook.xml")},
                   {"xl/_rels/workbook.xml.rels", part("workbook.xml.rels")},
                   {"xl/sharedStrings.xml", part("sharedStrings.xml")},
                   {"xl/worksheets/sheet2.xml",
                    "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>Klasse</t></is></c>"
                    "<c t=\"inlineStr\"><is><t>Urkunde</t></is></c><c t=\"inlineStr\"><is><t>"
                    "Vorname</t></is></c><c t=\"inlineStr\"><is><t>Nachname</t></is></c>"
                    "<c t=\"inlineStr\"><is><t>Geschlecht</t></is></c><c t=\"inlineStr\"><is>"
                    "<t>Gesamtpunkte</t></is></c></row><row><c t=\"inlineStr\"><is><t>5a</t>"
                    "</is></c><c t=\"inlineStr\"><is><t>Ehrenurkunde</t></is></c><c t=\""
                    "inlineStr\"><is><t>Zoë</t></is></c><c t=\"inlineStr\"><is><t>Öz</t></is>"
                    "</c><c t=\"inlineStr\"><is><t>w</t></is></c><c><v>7</v></c></row>"
                    "</sheetData></worksheet>"}}));

    // old workbooks, sound ones of both stream kinds and the one that crashes the library
    using test::XlsCell;
    // The last row has an empty cell between filled ones, and the points are once a whole number
    // and once a fraction.
    const std::vector<std::vector<XlsCell>> rows{
        {XlsCell(QString("Klasse")), XlsCell(QString("Urkunde")), XlsCell(QString("Vorname")),
         XlsCell(QString("Nachname")), XlsCell(QString("Geschlecht")),
         XlsCell(QString("Gesamtpunkte"))},
        {XlsCell(QString("5a")), XlsCell(QString("Ehrenurkunde")), XlsCell(QString("Jörg")),
         XlsCell(QString("Müller")), XlsCell(QString("m")), XlsCell(4.0)},
        {XlsCell(QString("5a")), XlsCell(QString("Siegerurkunde")), XlsCell(QString("Zoë")),
         XlsCell(QString("Öz")), XlsCell(), XlsCell(7.5)}};
    for (const bool small : {true, false}) {
        const QString xls = work.filePath(small ? "klein.xls" : "gross.xls");
        test::write_xls(
            xls, {{"Übersicht", {{XlsCell(QString("Nur"))}, {XlsCell(1.0)}}}, {"Gesamt", rows}},
            small);
        seed("xls_reader", QFileInfo(xls).fileName(), read(xls));
    }
    seed("xls_reader", "absturz_beim_oeffnen.xls",
         read(source("tests/fixtures/xls/absturz_beim_oeffnen.xls")));

    // answers of the reading child
    core::DataTable table;
    // The line feed in the name and the backslash in the cell must come through as data, although
    // the stream itself is built of lines.
    table.add_column("Nachname\nZeile", {QString("Müller"), core::Cell(), QString("a\\b")});
    // A negative zero and a number close to the upper end of double. The column needs three values
    // to match the one above.
    table.add_column("Gesamtpunkte", {4.0, -0.0, 1e308}, true);
    seed("table_stream", "tabelle.txt", core::encode_table_stream(table));
    seed("table_stream", "leer.txt", core::encode_table_stream(core::DataTable()));
    seed("table_stream", "fehler.txt",
         core::encode_error_stream("FormatError", "Die Datei „a.xls“ ist\nkaputt."));

    return g_failures == 0 ? 0 : 1;
}
