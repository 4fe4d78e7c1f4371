// Runs the built fxl-cli as a user would and checks exit codes, messages and files.
#include "fxl_modern/version.h"
#include "support/pdf_reading.h"
#include "support/test_files.h"
#include "support/xls_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The result of one program run. The code -1 stands for a program that could not be started, ran
// out of time or crashed, which keeps it apart from the exit codes 0, 1 and 2 the tests expect.
struct Run {
    int code = -1;
    QString out;
    QString err;
};

// FXL_BIN_DIR takes precedence. Without it the programs are looked for in the bin folder beside
// the folder of this test program.
QString built_program(const QString& name) {
    QString dir = qEnvironmentVariable("FXL_BIN_DIR");
    if (dir.isEmpty()) {
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    }
    return dir + u'/' + name;
}

// Starts the program directly, not through a shell, so blanks, umlauts and "|" in arguments need
// no quoting. The call blocks until the program ends; both output channels are read afterwards and
// decoded as UTF-8.
Run run_program(const QString& bin, const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(bin, args);
    // Two minutes at most. After that the process is killed and an empty Run with code -1 comes
    // back, so a hanging program fails its test instead of blocking the whole suite.
    if (!p.waitForFinished(120000)) {
        p.kill();
        return {};
    }
    // exitCode() means something only after a normal exit, so a crash is turned into -1 here.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

Run run_cli(const QStringList& args) {
    return run_program(built_program(QStringLiteral("fxl-cli")), args);
}

// The macro must be a string literal, because the compiler joins it with the path that follows.
QString example(const QString& name) {
    return QStringLiteral(FXL_SOURCE_ROOT "/examples/") + name;
}

QString fixture(const QString& name) {
    return QStringLiteral(FXL_TEST_FIXTURES "/data_check/") + name;
}

// Empty parts are dropped, so the newline at the end does not count as a line. Tests that care
// about blank lines split the text themselves.
QStringList lines(const QString& text) {
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

// The tests share one temporary folder that disappears with this object. Most of them write into a
// subfolder of their own, so they can run alone or in another order. The helpers stand outside the
// slots section because QtTest would otherwise run them as tests.
class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString out(const QString& name) const { return dir_.filePath(name); }

    // The evaluation workbook of the example results, written by the first test that needs it.
    QString example_workbook() {
        // The file's existence is the only memory: later tests reuse it without another
        // evaluation. A failed run merely prints a warning, and the test that asked then fails on
        // the missing workbook. The folder is not made here, so the program has to create it.
        const QString xlsx = out("beispiel/auswertung.xlsx");
        if (!QFileInfo::exists(xlsx)) {
            const Run r =
                run_cli({"evaluate", "--out", xlsx, example("ergebnisse_sportfest_2026.csv")});
            if (r.code != 0) {
                qWarning("%s", qPrintable(r.err));
            }
        }
        return xlsx;
    }

private Q_SLOTS:
    // Each row is a command line and a part of the message it must cause. The files named are not
    // created here: the arguments are to be refused before a source is read.
    void usage_errors_exit_with_2_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message_part");
        QTest::newRow("no command") << QStringList{} << "Aufruf";
        QTest::newRow("unknown command") << QStringList{"auswerten"} << "Unbekannter Befehl";
        QTest::newRow("unknown option")
            << QStringList{"evaluate", "--farbe", "x.csv"} << "Unbekannte Option";
        // A switch takes no value, so "--csv=ja" is an error and is not read as a plain --csv.
        QTest::newRow("value for a switch") << QStringList{"evaluate", "--csv=ja", "x.csv"}
                                            << "Die Option --csv nimmt keinen Wert an.";
        QTest::newRow("missing value") << QStringList{"certificates", "x.xlsx", "--offset-x"}
                                       << "Der Option --offset-x fehlt ihr Wert.";
        QTest::newRow("no files") << QStringList{"evaluate"} << "mindestens eine";
        QTest::newRow("bad basis")
            << QStringList{"evaluate", "--basis", "Schule", "x.csv"} << "--basis";
        // Unlike the birthdays in the lists, the reference date is not accepted as day.month.year.
        QTest::newRow("bad date") << QStringList{"evaluate", "--age-reference", "12.06.2026",
                                                 "x.csv"}
                                  << "--age-reference";
        QTest::newRow("bad layout") << QStringList{"qr", "--per-page", "8", "x.csv"} << "6 oder 12";
        // The argument has the shape FIELD=COLUMN and is still refused; the message repeats the
        // expected form.
        QTest::newRow("bad mapping")
            << QStringList{"qr", "--map", "Name=Spalte", "x.csv"} << "FELD=SPALTE";
        QTest::newRow("bad kind") << QStringList{"certificates", "--kind", "Gold", "x.xlsx"}
                                  << "--kind";
        QTest::newRow("bad offset")
            << QStringList{"certificates", "--offset-x", "links", "x.xlsx"} << "--offset-x";
        QTest::newRow("bad order")
            << QStringList{"certificates", "--order", "alphabetisch", "x.xlsx"} << "--order";
        QTest::newRow("two sources")
            << QStringList{"certificates", "a.xlsx", "b.xlsx"} << "genau eine";
        QTest::newRow("check writing a workbook")
            << QStringList{"evaluate", "--check", "--out", "a.xlsx", "--csv", "x.csv"}
            << "--check prüft nur und schreibt keine Auswertung; --out, --csv gehört nicht dazu.";
        QTest::newRow("roster without check")
            << QStringList{"evaluate", "--roster", "liste.csv", "x.csv"}
            << "--roster gehört zu --check oder --check-csv.";
    }
    void usage_errors_exit_with_2() {
        QFETCH(QStringList, args);
        QFETCH(QString, message_part);
        const Run r = run_cli(args);
        // Code 2 is for wrong command lines; input that is well addressed but cannot be processed
        // ends with 1 in the tests below.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(message_part), qPrintable(r.err));
        // Standard output is kept for results such as written paths, so an error leaves it empty
        // and a calling script reads no false path.
        QVERIFY(r.out.isEmpty());
    }

    void help_is_german() {
        const Run r = run_cli({"evaluate", "--help"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains("Wertungsbasis"));
        QCOMPARE(run_cli({"--help"}).code, 0);
    }

    void both_programs_tell_their_version() {
        // no display needed: the window program answers before it opens anything
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
            // With none of these variables set, a program that opened a display connection first
            // would fail here on a system that relies on them.
            env.remove(QString::fromLatin1(name));
        }
        for (const QString name : {"fxl-cli", "fxl-auswertung"}) {
            const Run r = run_program(built_program(name), {"--version"}, env);
            QCOMPARE(r.code, 0);
            // The whole output is compared, so nothing may be printed before or after the one line
            // of program name and version.
            QCOMPARE(r.out, QStringLiteral("%1 %2\n").arg(name, QLatin1String(fxl::kVersion)));
        }
    }

    // The fixture school with one case of each finding: a line per kind with its count, then
    // the students; nothing is written.
    void evaluate_check_prints_the_findings() {
        const QString a = fixture("ergebnisse_station_a.csv");
        const QString b = fixture("ergebnisse_station_b.csv");
        // With --basis Jahrgang the birth year decides the group, so a missing birthday is a
        // finding of its own. The two result files count as one school, which is how the spelling
        // "Kühn, jonas" in the second meets "Kühn, Jonas" in the first.
        const Run r = run_cli({"evaluate", "--check", "--basis", "Jahrgang", "--roster",
                               fixture("schuelerliste.csv"), a, b});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The heading's 14 is the sum of the seven kinds: 2 + 2 + 4 + 2 + 2 + 1 + 1. A kind's
        // count is the number of its detail lines, not of single gaps: under "Fehlende Ergebnisse"
        // four students lack six results (2 + 1 + 1 + 2). The split keeps empty parts, so the last
        // "" proves that the output ends in a newline.
        QCOMPARE(
            r.out.split(u'\n'),
            (QStringList{
                "14 Hinweise zur Datenlage",
                "Übersprungene Zeilen: 2 – „ergebnisse_station_a.csv“: 1 ohne Disziplin; "
                "„schuelerliste.csv“: 1 ohne Klasse",
                "  Berg, Anna (5a, w, 01.02.2014): Ergebniszeile ohne Disziplin – nicht "
                "gewertet; in „ergebnisse_station_a.csv“",
                "  Marx, Lena (w, 16.04.2014): Listenzeile ohne Klasse – nicht übernommen; in "
                "„schuelerliste.csv“",
                "Nicht lesbare Ergebnisse: 2 – Hochsprung: nicht gewertet, Weitsprung: 1",
                "  Hochsprung: nicht gewertet: keines der 2 Ergebnisse ist eine lesbare Zahl "
                "(zum Beispiel „x“)",
                "  Ernst, David (5a, m, 07.08.2014): Weitsprung; „3,4,5“ in Endwert ist keine "
                "Zahl – ohne Wertung in dieser Disziplin; in „ergebnisse_station_a.csv“",
                "Fehlende Ergebnisse: 4 – Ballwurf: 2, Dauerlauf: 1, Sprint: 1, Weitsprung: 2",
                "  Dorn, Clara (5a, w, 05.06.2014): ohne Ergebnis in Ballwurf",
                "  Ernst, David (5a, m, 07.08.2014): ohne Ergebnis in Weitsprung",
                "  Kühn, Jonas (5b, m, 12.12.2013): ohne Ergebnis in Ballwurf, Dauerlauf",
                "  Kühn, jonas (5b, m, 12.12.2013): ohne Ergebnis in Sprint, Weitsprung",
                "Fehlende Angaben: 2 – eigene Wertungsklassen: 2014 / Ohne Geschlecht (1 "
                "Schüler), Ohne Gruppe / Mädchen (1 Schüler)",
                "  Fuchs, Emil (5a, 09.10.2014): ohne Geschlecht – eigene Wertungsklasse (1 "
                "Schüler), Ehrenurkunde",
                "  Jung, Ida (5b, w): ohne Geburtstag – eigene Wertungsklasse (1 Schüler), "
                "Ehrenurkunde",
                "Mögliche Doppelungen: 2 – 1 Schüler vermutlich mehrfach gewertet",
                "  Kühn, Jonas (5b, m, 12.12.2013): Doppelung 1; Unterschied: Schreibweise des "
                "Namens; in „ergebnisse_station_a.csv“",
                "  Kühn, jonas (5b, m, 12.12.2013): Doppelung 1; Unterschied: Schreibweise des "
                "Namens; in „ergebnisse_station_b.csv“",
                "Nur auf der Liste: 1",
                "  Lang, Karl (5a, m, 15.03.2014): kein Ergebnis; in „schuelerliste.csv“",
                "Nicht auf der Liste: 1",
                "  Otto, Zoe (5b, w, 14.02.2014): auf keiner Schülerliste",
                ""}));
        QVERIFY2(r.err.contains(
                     QString::fromUtf8("Hinweis: Die Disziplin „Hochsprung“ wurde nicht gewertet")),
                 qPrintable(r.err));
        // The progress line of the writing step must be absent, which shows that the step was not
        // reached.
        QVERIFY(!r.err.contains(QString::fromUtf8("Schreibe Excel…")));
        // Looks at the top level of the home folder, so the test needs a HOME that holds no
        // workbook before it runs.
        QVERIFY(QDir(qEnvironmentVariable("HOME")).entryList({"*.xlsx"}, QDir::Files).isEmpty());

        // The examples have only what they really have; without lists, no comparison.
        const Run clean = run_cli({"evaluate", "--check", "--roster",
                                   example("schuelerlisten/schuelerliste_klassen_5_6.csv"),
                                   example("ergebnisse_sportfest_2026.csv")});
        QVERIFY2(clean.code == 0, qPrintable(clean.err));
        QCOMPARE(lines(clean.out).first(), QStringLiteral("0 Hinweise zur Datenlage"));
        // The heading and one line for each of the seven kinds: a kind without findings keeps its
        // line but has no details.
        QCOMPARE(lines(clean.out).size(), 8);
        // The same example by birth year: one student without a birthday now matters, where the
        // run by class above reported nothing. The heading switches to the singular "Hinweis".
        const Run by_year = run_cli({"evaluate", "--check", "--basis", "Jahrgang",
                                     example("ergebnisse_sportfest_2026.csv")});
        QCOMPARE(lines(by_year.out).first(), QStringLiteral("1 Hinweis zur Datenlage"));
        QVERIFY(!by_year.out.contains(QStringLiteral("Auf der Liste")));
        QVERIFY(by_year.out.contains(QStringLiteral("  Öztürk, Björn (5a, m): ohne Geburtstag")));
    }

    // --check-csv writes the findings beside the workbook, or refuses to replace it.
    void evaluate_check_csv() {
        const QString a = fixture("ergebnisse_station_a.csv");
        const QString b = fixture("ergebnisse_station_b.csv");
        const QString xlsx = out("pruefung/auswertung.xlsx");
        const QString csv = out("pruefung/datenlage.csv");
        const Run r = run_cli({"evaluate", "--out", xlsx, "--check-csv", csv, "--roster",
                               fixture("schuelerliste.csv"), a, b});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // Standard output lists the written files one per line with the system's separators,
        // workbook first, findings second. The order is part of what is checked.
        QCOMPARE(lines(r.out),
                 (QStringList{QDir::toNativeSeparators(xlsx), QDir::toNativeSeparators(csv)}));
        // by class, Ida's missing birthday is needed by nothing
        QVERIFY2(r.err.contains(QStringLiteral("13 Hinweise zur Datenlage (siehe %1).")
                                    .arg(QDir::toNativeSeparators(csv))),
                 qPrintable(r.err));
        const QStringList rows =
            QString::fromUtf8(fxl::test::read_file(csv)).split(u'\n', Qt::SkipEmptyParts);
        // One header row and 13 findings. That is one fewer than in the printed check above, which
        // grouped by birth year.
        QCOMPARE(rows.size(), 14);
        // Trimming removes a possible carriage return. The group reads "5b / Mädchen" because this
        // run groups by class; fields that do not apply stay empty between their semicolons.
        QCOMPARE(rows.last().trimmed(), QStringLiteral("Nicht auf der Liste;Otto;Zoe;5b;"
                                                       "w;14.02.2014;5b / Mädchen;;;auf keiner "
                                                       "Schülerliste"));

        // With --check, only the findings are written.
        const QString only = out("pruefung/nur.csv");
        // No --out and no --roster here: the check needs neither, and the findings file is the
        // last path printed.
        const Run checked = run_cli({"evaluate", "--check", "--check-csv", only, a, b});
        QVERIFY2(checked.code == 0, qPrintable(checked.err));
        QCOMPARE(lines(checked.out).last(), QDir::toNativeSeparators(only));
        QVERIFY(QFileInfo(only).size() > 0);

        // Named like the workbook: the workbook stays and the findings are not written.
        const QString same = out("pruefung/gleich.xlsx");
        // Both options name one file. The workbook is written first, so the findings are refused
        // afterwards; the run ends with 1 although the workbook exists and is listed.
        const Run clash = run_cli({"evaluate", "--out", same, "--check-csv", same, a, b});
        QCOMPARE(clash.code, 1);
        QCOMPARE(lines(clash.out), QStringList{QDir::toNativeSeparators(same)});
        QVERIFY2(clash.err.contains(QString::fromUtf8("würden die eben geschriebene Datei")),
                 qPrintable(clash.err));
        // An .xlsx file is a ZIP archive and begins with "PK"; findings written over it would
        // begin with text.
        QVERIFY(fxl::test::read_file(same).startsWith("PK"));
    }

    void evaluate_writes_workbook_and_csv() {
        const QString xlsx = out("auswertung/x.xlsx");
        // Two sources of different encoding and separator go into one evaluation. The extra files
        // take their names from the workbook: x.xlsx leads to x.csv and x_kompakt.pdf.
        const Run r = run_cli({"evaluate", "--csv", "--compact-pdf", "--out", xlsx,
                               example("ergebnisse_sportfest_2026.csv"),
                               example("ergebnisse_sportfest_2026_utf8_komma.csv")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(lines(r.out),
                 (QStringList{QDir::toNativeSeparators(xlsx),
                              QDir::toNativeSeparators(out("auswertung/x.csv")),
                              QDir::toNativeSeparators(out("auswertung/x_kompakt.pdf"))}));
        for (const auto& path : lines(r.out)) {
            QVERIFY2(QFileInfo(path).size() > 0, qPrintable(path));
        }
        QVERIFY(r.err.contains(QString::fromUtf8("Lese CSV-Dateien…")));
        QVERIFY(r.err.contains(QString::fromUtf8("Schreibe Excel…")));
    }

    // A compact PDF that cannot be written after the workbook: the workbook and the CSV are
    // listed as written, the missing PDF is named with its cause, and the exit code is 1.
    void evaluate_with_a_failed_extra_lists_what_was_written() {
        const QString folder = out("teilweise");
        // Makes a folder with the very name of the PDF. A file cannot be opened for writing there
        // whatever the user's rights, so the failure is certain while the workbook and the CSV
        // beside it still succeed.
        QVERIFY(QDir().mkpath(folder + "/x_kompakt.pdf"));
        const Run r = run_cli({"evaluate", "--csv", "--compact-pdf", "--out", folder + "/x.xlsx",
                               example("ergebnisse_sportfest_2026.csv")});
        QCOMPARE(r.code, 1);
        QCOMPARE(lines(r.out), (QStringList{QDir::toNativeSeparators(folder + "/x.xlsx"),
                                            QDir::toNativeSeparators(folder + "/x.csv")}));
        QVERIFY2(r.err.contains(
                     QString::fromUtf8("Die kompakte Ergebnis-PDF wurde nicht geschrieben: ")),
                 qPrintable(r.err));
        QVERIFY(QFileInfo(folder + "/x.xlsx").size() > 0);
    }

    void evaluate_reads_decimal_commas_and_names_what_it_leaves_out() {
        // The example as a German spreadsheet program saves it: decimal commas in Endwert and
        // Ergebnis_Wert. It ranks exactly as the original.
        QStringList saved;
        // Read as Latin-1 and written back as Latin-1 further down, so the copy differs from the
        // example only in what this test changes.
        const QStringList original =
            QString::fromLatin1(fxl::test::read_file(example("ergebnisse_sportfest_2026.csv")))
                .split(u'\n');
        // Columns are found by their heading, so the test does not depend on their order in the
        // example.
        const QStringList header = original.first().split(u';');
        const qsizetype value = header.indexOf("Ergebnis_Wert");
        const qsizetype final_value = header.indexOf("Endwert");
        for (const QString& line : original) {
            QStringList fields = line.split(u';');
            // Leaves the header alone and skips the empty remainder after the last newline, which
            // has too few fields to index.
            if (fields.size() == header.size() && fields != header) {
                // Turns a value such as "8.1" into "8,1". Other fields keep their points, the
                // birthdays among them.
                fields[value].replace(u'.', u',');
                fields[final_value].replace(u'.', u',');
                // one more discipline, without any number
                saved << fields.join(u';');
                // The unchanged line has already been saved, so the same fields can be reused for
                // the extra line. Each data row thus yields two lines: the real result and a
                // "Seilspringen" with "x" in both value columns.
                fields[header.indexOf("Disziplin")] = QStringLiteral("Seilspringen");
                fields[header.indexOf("Kategorie")] = QString();
                fields[value] = fields[final_value] = QStringLiteral("x");
            }
            saved << fields.join(u';');
        }
        const QString comma =
            fxl::test::write_file(dir_.path(), "komma.csv", saved.join(u'\n').toLatin1());
        const Run plain = run_cli({"evaluate", "--csv", "--out", out("komma/punkt.xlsx"),
                                   example("ergebnisse_sportfest_2026.csv")});
        const Run r = run_cli({"evaluate", "--csv", "--out", out("komma/komma.xlsx"), comma});
        QVERIFY2(plain.code == 0 && r.code == 0, qPrintable(plain.err + r.err));
        // The CSV files are compared byte for byte. Equal bytes mean the same points, places and
        // order, and that the extra discipline left no trace in the ranking.
        QCOMPARE(fxl::test::read_file(out("komma/komma.csv")),
                 fxl::test::read_file(out("komma/punkt.csv")));
        QVERIFY2(r.err.contains(QString::fromUtf8(
                     "Hinweis: Die Disziplin „Seilspringen“ wurde nicht gewertet")),
                 qPrintable(r.err));
        // The unchanged example gives no such note, so the one above must come from the added
        // discipline.
        QVERIFY(!plain.err.contains(QString::fromUtf8("Hinweis")));
    }

    void evaluate_refuses_bad_input_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message_part");
        // A file of zero bytes. The message has to name it, because with several sources the user
        // must know which one is meant.
        QTest::newRow("unreadable file") << QByteArray() << "leer.csv";
        // Only sprint and sprung occur, so the message must list the two others, Wurf and
        // Ausdauer, and no more.
        QTest::newRow("missing categories")
            << QByteArray(
                   "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Kategorie;Endwert;Ergebnis\n"
                   "Anna;Muster;5a;w;Sprint;sprint;8.1;8,1 s\n"
                   "Anna;Muster;5a;w;Weitsprung;sprung;3.1;3,1 m\n")
            << QString::fromUtf8("Für eine Auswertung werden Sprint, Sprung, Wurf und Ausdauer "
                                 "benötigt.\n\nEs fehlen noch: Wurf, Ausdauer");
        QTest::newRow("missing required column")
            << QByteArray("Nachname;Klasse;Geschlecht;Disziplin;Endwert;Ergebnis\n"
                          "Muster;5a;w;Sprint;8.1;8,1 s\nMuster;5a;w;Weitsprung;3.1;3 m\n"
                          "Muster;5a;w;Ballwurf;20;20 m\nMuster;5a;w;Dauerlauf;200;200 s\n")
            << "Vorname";
        // Sprint, jump, throw and endurance are all there, so the complaint is not about them. The
        // fifth discipline, "Urkunde", would give the result table two columns of the same name.
        QTest::newRow("a discipline named like a summary column")
            << QByteArray(
                   "Vorname;Nachname;Klasse;Geschlecht;Disziplin;Endwert;Ergebnis\n"
                   "Anna;Muster;5a;w;Sprint;8.1;8,1 s\nAnna;Muster;5a;w;Weitsprung;3.1;3 m\n"
                   "Anna;Muster;5a;w;Ballwurf;20;20 m\nAnna;Muster;5a;w;Dauerlauf;200;200 s\n"
                   "Anna;Muster;5a;w;Urkunde;1;1\n")
            << QString::fromUtf8("Die Disziplin „Urkunde“ heißt wie eine Spalte");
    }
    void evaluate_refuses_bad_input() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message_part);
        // Every row overwrites the same file, so its name, which the first row looks for, stays
        // fixed.
        const QString csv = fxl::test::write_file(dir_.path(), "leer.csv", content);
        const Run r = run_cli({"evaluate", "--out", out("nie.xlsx"), csv});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message_part), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        // Nothing half-finished may remain: input that is refused leaves no workbook behind.
        QVERIFY(!QFileInfo::exists(out("nie.xlsx")));
    }

    void qr_writes_cards_and_payloads() {
        const QString pdf = out("karten/karten.pdf");
        const Run r = run_cli({"qr", "--per-page", "12", "--split-by-class", "--out", pdf,
                               example("schuelerlisten/schuelerliste_klassen_5_6.csv")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList written = lines(r.out);
        // PDF, payload CSV and three classes; the count of cards goes with the progress
        QCOMPARE(written.size(), 5);
        QVERIFY(lines(r.err).contains(QString("QR-Karten: 55")));
        QCOMPARE(written[0], QDir::toNativeSeparators(pdf));
        // The payload file takes the PDF's name with ".payload.csv" in place of ".pdf".
        QCOMPARE(written[1], QDir::toNativeSeparators(out("karten/karten.payload.csv")));
        const QByteArray payloads = fxl::test::read_file(written[1]);
        // A payload is first name, surname, class, sex and birthday joined by "|".
        QVERIFY(payloads.contains("Jörg|Müller|5a|m|14.03.2014"));
        // A missing birthday leaves its field empty, but the last "|" stays, so the number of
        // fields is the same on each card.
        QVERIFY(payloads.contains("Björn|Öztürk|5a|m|"));
    }

    void qr_reads_each_list_by_its_own_columns_and_counts() {
        // Ben has no surname and gets no card. With Anna here and two students in the second list,
        // three cards remain.
        const QString first = fxl::test::write_file(
            dir_.path(), "zaehlen/erste.csv",
            "Vorname;Nachname;Klasse;Geschlecht\nAnna;Muster;5a;w\nBen;;5a;m\n");
        // English headings after a German list: columns must be recognised anew for each file, not
        // taken over from the first one.
        const QString second = fxl::test::write_file(
            dir_.path(), "zaehlen/zweite.csv",
            "First Name;Surname;Class;Gender\nMia;Lee;6a;female\nTom;Ray;6a;male\n");
        const Run r = run_cli({"qr", "--out", out("zaehlen/k.pdf"), first, second});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(lines(r.out).size(), 2);
        const QStringList err = lines(r.err);
        // Takes everything from the count to the end, so nothing else may follow. Only the first
        // list has a line about skipped rows; the second lost none and is not mentioned.
        QCOMPARE(err.mid(err.indexOf("QR-Karten: 3")),
                 (QStringList{"QR-Karten: 3",
                              QString::fromUtf8("„erste.csv“: 1 Zeile ohne Vorname, Nachname oder "
                                                "Klasse übersprungen (1 ohne Nachname).")}));
    }

    void qr_mapping_override_is_used() {
        // Nothing after "=" means that the field gets no column, although the list has birthdays.
        const Run r = run_cli({"qr", "--map", "Geburtstag=", "--out", out("ohne/k.pdf"),
                               example("schuelerlisten/schuelerliste_klassen_5_6.csv")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The line end is part of the comparison, since "Jörg|Müller|5a|m|" alone would also match
        // a card with a birthday. Either kind of line end is accepted.
        QVERIFY(fxl::test::read_file(out("ohne/k.payload.csv")).contains("Jörg|Müller|5a|m|\r\n") ||
                fxl::test::read_file(out("ohne/k.payload.csv")).contains("Jörg|Müller|5a|m|\n"));
    }

    void qr_mapping_names_a_column_as_the_list_writes_it_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QString>("map");
        QTest::addColumn<QByteArray>("payload");
        // the row: Rufname;Echt;Muster;5a;w
        QTest::newRow("a header the intake renames")
            << QByteArray("Vorname;First Name;Nachname;Klasse;Geschlecht") << "Vorname=First Name"
            << QByteArray("Echt|Muster|5a|w|");
        // Normalising "First Name" yields a name that clashes with the real "Vorname" column. The
        // list's own spelling wins, so the second column with "Echt" is taken.
        QTest::newRow("a header spelled like another column's new name")
            << QByteArray("First Name;Vorname;Nachname;Klasse;Geschlecht") << "Vorname=Vorname"
            << QByteArray("Echt|Muster|5a|w|");
        // "Vorname_2" stands in no header. It is the name the second first-name column has after
        // normalisation, and it may be used too.
        QTest::newRow("a name after normalisation")
            << QByteArray("Vorname;First Name;Nachname;Klasse;Geschlecht") << "Vorname=Vorname_2"
            << QByteArray("Echt|Muster|5a|w|");
        // No header is spelled "first_name", so it is taken as the canonical name. That leads to
        // the "First Name" column, whose cell holds "Rufname"; the column headed "Rufname" holds
        // "Echt".
        QTest::newRow("no header: the canonical column")
            << QByteArray("First Name;Rufname;Nachname;Klasse;Geschlecht") << "Vorname=first_name"
            << QByteArray("Rufname|Muster|5a|w|");
    }
    void qr_mapping_names_a_column_as_the_list_writes_it() {
        QFETCH(QByteArray, header);
        QFETCH(QString, map);
        QFETCH(QByteArray, payload);
        // Gives each row its own files. The tag itself has blanks and a colon, which do not suit
        // file names everywhere.
        const QString tag = QString::number(qHash(QTest::currentDataTag()));
        const QString csv = fxl::test::write_file(dir_.path(), "map" + tag + ".csv",
                                                  header + "\nRufname;Echt;Muster;5a;w\n");
        const Run r = run_cli({"qr", "--map", map, "--out", out("map" + tag + "/k.pdf"), csv});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QByteArray written = fxl::test::read_file(out("map" + tag + "/k.payload.csv"));
        QVERIFY2(written.contains(payload), written.constData());
    }

    void certificates_never_replace_their_source_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("csv");
        QTest::newRow("workbook, all kinds") << "Alle" << false;
        QTest::newRow("workbook, one kind") << "Siegerurkunde" << false;
        QTest::newRow("CSV, one kind") << "ehren" << true;
    }
    void certificates_never_replace_their_source() {
        QFETCH(QString, kind);
        QFETCH(bool, csv);
        // A folder for each row, so that the listing taken below contains nothing from the other
        // rows.
        const QString folder = out("quelle_" + QString::number(qHash(QTest::currentDataTag())));
        const QString xlsx = folder + "/v.xlsx";
        QStringList evaluate{"evaluate", "--out", xlsx};
        if (csv) {
            evaluate << "--csv";
        }
        QCOMPARE(run_cli(evaluate << example("ergebnisse_sportfest_2026.csv")).code, 0);
        const QString source = csv ? folder + "/v.csv" : xlsx;
        // The source's bytes and the folder's listing are recorded before the run; together they
        // show a replaced source as well as a stray new file.
        const QByteArray before = fxl::test::read_file(source);
        const QStringList files_before = QDir(folder).entryList(QDir::Files);
        // The source is named as its own output file on purpose.
        const Run r = run_cli({"certificates", "--kind", kind, "--out", source, source});
        if (kind == "Alle") {
            // one file per kind, each named after the source: none of them is the source
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QVERIFY(!lines(r.out).contains(QDir::toNativeSeparators(source)));
        } else {
            // One kind would go exactly to the path of --out, here the source. The run stops
            // before writing, with no path printed and the folder unchanged.
            QCOMPARE(r.code, 1);
            QVERIFY2(r.err.contains("ist eine der eingelesenen Dateien"), qPrintable(r.err));
            QVERIFY(r.out.isEmpty());
            QCOMPARE(QDir(folder).entryList(QDir::Files), files_before);
        }
        QCOMPARE(fxl::test::read_file(source), before);
    }

    void certificates_out_without_suffix_or_a_folder() {
        const QString xlsx = example_workbook();
        // A name without a suffix gets ".pdf" added, and the printed path shows the completed
        // name.
        const Run plain =
            run_cli({"certificates", "--kind", "sieger", "--out", out("endung/Druck"), xlsx});
        QVERIFY2(plain.code == 0, qPrintable(plain.err));
        QCOMPARE(lines(plain.out), QStringList{QDir::toNativeSeparators(out("endung/Druck.pdf"))});
        QVERIFY(fxl::test::pdf_page_count(out("endung/Druck.pdf")) > 0);

        // This folder exists because the example workbook lies in it. It is refused as a target;
        // no file name is made up inside it.
        const Run folder = run_cli({"certificates", "--out", out("beispiel"), xlsx});
        QCOMPARE(folder.code, 1);
        QVERIFY2(folder.err.contains("ist ein Ordner"), qPrintable(folder.err));
        QVERIFY(folder.out.isEmpty());
    }

    void certificate_kinds_as_the_renderer_reads_them_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("slug"); // the one file written, or empty for all kinds
        QTest::newRow("ehren") << "ehren"
                               << "ehren";
        QTest::newRow("SIEGER") << "SIEGER"
                                << "sieger";
        QTest::newRow("teilnahme") << "teilnahme"
                                   << "teilnahme";
        // The long and the short wording both mean all kinds, and upper or lower case makes no
        // difference, as the "SIEGER" row shows.
        QTest::newRow("Alle Urkunden") << "Alle Urkunden"
                                       << "";
        QTest::newRow("alle") << "alle"
                              << "";
    }
    void certificate_kinds_as_the_renderer_reads_them() {
        QFETCH(QString, kind);
        QFETCH(QString, slug);
        const QString xlsx = example_workbook();
        const QString pdf = out("arten/" + QString::number(qHash(kind)) + ".pdf");
        const Run r = run_cli({"certificates", "--kind", kind, "--out", pdf, xlsx});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // For all kinds the name given with --out is only a base, and more than one file is
        // expected. A single kind is written to exactly the path asked for.
        if (slug.isEmpty()) {
            QVERIFY(lines(r.out).size() > 1);
        } else {
            QCOMPARE(lines(r.out), QStringList{QDir::toNativeSeparators(pdf)});
            const auto pages = fxl::test::read_pdf_text(pdf);
            QVERIFY(!pages.empty());
            // the A4 form for Ehrenurkunden, A5 for the others
            QCOMPARE(pages[0].size.width() > 500, slug == "ehren");
        }
    }

    void clamped_offsets_are_reported() {
        const QString xlsx = example_workbook();
        // Values beyond the range are no usage error: the run succeeds with 30 and -30 and says
        // so. The message repeats "45" as typed and shows the limit with a decimal comma.
        const Run r = run_cli({"certificates", "--offset-x", "45", "--offset-y", "-31,5", "--out",
                               out("grenze/d.pdf"), xlsx});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QString::fromUtf8("--offset-x 45 liegt außerhalb von -30 bis 30 "
                                                  "mm und wird auf 30,0 mm begrenzt.")),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QString::fromUtf8("auf -30,0 mm begrenzt.")), qPrintable(r.err));
        // The limit belongs to the range: 30 is used as it is and needs no message.
        const Run inside =
            run_cli({"certificates", "--offset-x", "30", "--out", out("grenze/e.pdf"), xlsx});
        QVERIFY(!inside.err.contains("begrenzt"));
    }

    void certificates_from_the_written_workbook() {
        const QString xlsx = example_workbook();
        // The offset of 45 is clamped, not refused, and "--test-page" adds no path to the output.
        // From "druck_alle_urkunden" the ending "_alle_urkunden" gives way to the name of each
        // kind.
        const Run r = run_cli({"certificates", "--organizer", "Schule am See", "--offset-x", "45",
                               "--offset-y", "-1,25", "--test-page", "--out",
                               out("runde/druck_alle_urkunden.pdf"), xlsx});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // eight to ten students per class and sex: every kind of certificate
        QCOMPARE(lines(r.out),
                 (QStringList{QDir::toNativeSeparators(out("runde/druck_ehrenurkunde.pdf")),
                              QDir::toNativeSeparators(out("runde/druck_siegerurkunde.pdf")),
                              QDir::toNativeSeparators(out("runde/druck_teilnahmeurkunde.pdf"))}));
        QVERIFY(r.err.contains("55 Urkunden"));
    }

    void certificate_offsets_like_the_calibration_input_data() {
        QTest::addColumn<QStringList>("offsets");
        QTest::addColumn<double>("dx_mm");
        QTest::addColumn<double>("dy_mm");
        // A value that begins with "-" must be taken as the option's value, not as another option.
        // -1,25 is a tie at one decimal and goes to the even digit, -1.2.
        QTest::newRow("negative values after the options")
            << QStringList{"--offset-x", "-1.5", "--offset-y", "-1,25"} << -1.5 << -1.2;
        // With "=" a minus sign needs no special care, and the suffix " mm" is accepted as in the
        // input field.
        QTest::newRow("joined with =")
            << QStringList{"--offset-x=-0,5", "--offset-y=2 mm"} << -0.5 << 2.0;
        QTest::newRow("clamped to the range")
            << QStringList{"--offset-x", "45", "--offset-y", "-45"} << 30.0 << -30.0;
        // 1.27 goes up to 1.3; 0.75 is an exact tie and goes to the even digit, 0.8.
        QTest::newRow("rounded to one decimal")
            << QStringList{"--offset-x", "1.27", "--offset-y", "0,75"} << 1.3 << 0.8;
    }
    void certificate_offsets_like_the_calibration_input() {
        QFETCH(QStringList, offsets);
        QFETCH(double, dx_mm);
        QFETCH(double, dy_mm);
        const QString xlsx = example_workbook();
        // Prints once and returns the box of the first word on the first page. A failed run, a PDF
        // without pages and a page without words all give nullopt, so the test fails at its check
        // and does not index an empty list.
        const auto first_word = [&](const QStringList& extra, const QString& name) {
            const QString pdf = out("versatz/" + name);
            const Run r =
                run_cli(QStringList{"certificates", "--kind", "Siegerurkunde", "--out", pdf} +
                        extra + QStringList{xlsx});
            const auto pages = fxl::test::read_pdf_text(pdf);
            return r.code == 0 && !pages.empty() && !pages[0].words.empty()
                       ? std::optional<QRectF>(pages[0].words[0].box)
                       : std::nullopt;
        };
        // A run without offsets is the reference: comparing two prints measures the shift without
        // knowing where the form puts its text.
        const auto before = first_word({}, "ohne.pdf");
        const auto after =
            first_word(offsets, QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
        QVERIFY(before && after);
        // A point is 1/72 inch and an inch is 25.4 mm, so 1.5 mm to the left moves the word by
        // about 4.25 points.
        const double pt_per_mm = 72.0 / 25.4;
        // The A5 form is upright: x to the right, y upwards (the viewer's y runs down).
        QVERIFY(qAbs(after->left() - before->left() - dx_mm * pt_per_mm) < 0.01);
        // The terms are swapped against the check above because a positive offset moves the word
        // up and its top gets smaller: 2 mm lower it by about 5.67 points.
        QVERIFY(qAbs(before->top() - after->top() - dy_mm * pt_per_mm) < 0.01);
    }

    // An old .xls source is read by fxl-cli's own child process: a sound one prints, one on
    // which the .xls library crashes ends in a German sentence, not in a crash of fxl-cli.
    void certificates_from_old_workbooks() {
        using fxl::test::XlsCell;
        const QString xls = out("alt/auswertung.xls");
        QDir().mkpath(out("alt"));
        // The smallest table that still prints: one sheet, the headings and one student with an
        // honour certificate.
        QVERIFY(fxl::test::write_xls(
            xls,
            {{"Gesamt",
              {{XlsCell(QString("Klasse")), XlsCell(QString("Urkunde")),
                XlsCell(QString("Vorname")), XlsCell(QString("Nachname")),
                XlsCell(QString("Geschlecht")), XlsCell(QString("Gesamtpunkte"))},
               {XlsCell(QString("5a")), XlsCell(QString("Ehrenurkunde")), XlsCell(QString("Jörg")),
                XlsCell(QString("Müller")), XlsCell(QString("m")), XlsCell(4.0)}}}}));
        // No --kind is given, so there is one file per kind that occurs; with a single student
        // that is one, named after the kind.
        Run r = run_cli({"certificates", "--out", out("alt/druck.pdf"), xls});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(lines(r.out),
                 QStringList{QDir::toNativeSeparators(out("alt/druck_ehrenurkunde.pdf"))});
        QVERIFY(fxl::test::read_pdf_text(out("alt/druck_ehrenurkunde.pdf"))[0].texts().contains(
            "Müller"));

        const QString damaged = QStringLiteral(FXL_TEST_FIXTURES "/xls/absturz_beim_oeffnen.xls");
        r = run_cli({"certificates", "--out", out("alt/kaputt.pdf"), damaged});
        QCOMPARE(r.code, 1);
        // Compares all of standard error, so no further output from the crashed child may come
        // with the sentence.
        QCOMPARE(r.err.trimmed(),
                 QStringLiteral("Die Datei „%1“ ist beschädigt und kann nicht gelesen werden.")
                     .arg(QDir::toNativeSeparators(damaged)));
    }

    // The certificates of one class lie together, classes in natural order (5a before 10a),
    // within a class by place or by name; without --order they stay in the evaluation's order.
    void certificate_orders_data() {
        QTest::addColumn<QString>("order");
        // An empty order means that the option is left out altogether.
        QTest::newRow("default") << QString();
        QTest::newRow("platz") << "platz";
        QTest::newRow("klasse") << "klasse";
        QTest::newRow("name") << "name";
    }
    void certificate_orders() {
        QFETCH(QString, order);
        // three classes; the evaluation lists all first places first
        const QString csv = fxl::test::write_file(
            dir_.path(), "reihenfolge.csv",
            "Wertungsgruppe;Klasse;Geschlecht;Nachname;Vorname;Gesamtpunkte;Platz;Urkunde\n"
            "10a;10a;w;Berg;Ute;4;1;Siegerurkunde\n"
            "5a;5a;w;Zorn;Pia;5;1;Siegerurkunde\n"
            "6b;6b;m;Adler;Tim;6;1;Siegerurkunde\n"
            "5a;5a;w;Arndt;Eva;7;2;Siegerurkunde\n"
            "10a;10a;w;Abt;Ina;8;2;Siegerurkunde\n"
            "6b;6b;m;Lang;Max;9;2;Siegerurkunde\n"
            "5a;5a;w;Möller;Zoe;10;3;Siegerurkunde\n");
        // Each order prints to its own file; the run without the option needs a name that is not
        // empty.
        const QString pdf = out("ordnung/" + (order.isEmpty() ? "standard" : order) + ".pdf");
        QStringList args{"certificates", "--kind", "sieger", "--out", pdf};
        if (!order.isEmpty()) {
            args << "--order" << order;
        }
        const Run r = run_cli(args << csv);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QStringList printed;
        for (const auto& page : fxl::test::read_pdf_text(pdf)) {
            QStringList words = page.texts();
            // Reduces a page to the student's name: one "X" is taken out, then the first remaining
            // text is dropped, and the rest is joined to "Ute Berg". The X must go first, or it
            // could be dropped in place of the first text or stay in the name.
            words.removeOne("X");
            printed << words.mid(1).join(' ');
        }
        // "platz" expects the same list as no option, because the file already runs through the
        // places as 1, 1, 1, 2, 2, 2, 3. "klasse" puts 5a before 6b before 10a and orders by place
        // within: Zorn, Arndt, Möller. "name" keeps the classes and sorts by surname: Arndt,
        // Möller, Zorn. Sorted as plain text, 10a would come first.
        const QHash<QString, QStringList> expected{
            {"",
             {"Ute Berg", "Pia Zorn", "Tim Adler", "Eva Arndt", "Ina Abt", "Max Lang",
              "Zoe Möller"}},
            {"platz",
             {"Ute Berg", "Pia Zorn", "Tim Adler", "Eva Arndt", "Ina Abt", "Max Lang",
              "Zoe Möller"}},
            {"klasse",
             {"Pia Zorn", "Eva Arndt", "Zoe Möller", "Tim Adler", "Max Lang", "Ute Berg",
              "Ina Abt"}},
            {"name",
             {"Eva Arndt", "Zoe Möller", "Pia Zorn", "Tim Adler", "Max Lang", "Ina Abt",
              "Ute Berg"}},
        };
        // The null string of the default row finds the entry under "", since QString treats the
        // two as equal keys.
        QCOMPARE(printed, expected.value(order));
        // The help text does not depend on the order, so it is looked at in one row only.
        if (order.isEmpty()) {
            QVERIFY(run_cli({"certificates", "--help"}).out.contains("--order platz|klasse|name"));
        }
    }

    void certificates_refuse_a_foreign_source() {
        const QString csv = fxl::test::write_file(dir_.path(), "fremd.csv", "A;B\n1;2\n");
        // The command line is in order and the file can be read, but its columns are not those of
        // an evaluation. That makes it an input error with code 1, not a usage error with 2.
        const Run r = run_cli({"certificates", csv});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("Die Auswertung enthält nicht die erwarteten Felder: "),
                 qPrintable(r.err));
    }
};

// The test needs an application object for its own path and for running processes, but no window
// system.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
