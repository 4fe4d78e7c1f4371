// Runs the built fxl-cli as a user would and checks exit codes, messages and files.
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

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run run_cli(const QStringList& args) {
    QProcess p;
    QString dir = qEnvironmentVariable("FXL_BIN_DIR");
    if (dir.isEmpty()) {
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    }
    const QString bin = dir + QStringLiteral("/fxl-cli");
    p.start(bin, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString example(const QString& name) {
    return QStringLiteral(FXL_SOURCE_ROOT "/examples/") + name;
}

QStringList lines(const QString& text) {
    return text.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString out(const QString& name) const { return dir_.filePath(name); }

private Q_SLOTS:
    void usage_errors_exit_with_2_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message_part");
        QTest::newRow("no command") << QStringList{} << "Aufruf";
        QTest::newRow("unknown command") << QStringList{"auswerten"} << "Unbekannter Befehl";
        QTest::newRow("unknown option")
            << QStringList{"evaluate", "--farbe", "x.csv"} << "Unbekannte Option";
        QTest::newRow("value for a switch") << QStringList{"evaluate", "--csv=ja", "x.csv"}
                                            << "Die Option --csv nimmt keinen Wert an.";
        QTest::newRow("missing value") << QStringList{"certificates", "x.xlsx", "--offset-x"}
                                       << "Der Option --offset-x fehlt ihr Wert.";
        QTest::newRow("no files") << QStringList{"evaluate"} << "mindestens eine";
        QTest::newRow("bad basis")
            << QStringList{"evaluate", "--basis", "Schule", "x.csv"} << "--basis";
        QTest::newRow("bad date") << QStringList{"evaluate", "--age-reference", "12.06.2026",
                                                 "x.csv"}
                                  << "--age-reference";
        QTest::newRow("bad layout") << QStringList{"qr", "--per-page", "8", "x.csv"} << "6 oder 12";
        QTest::newRow("bad mapping")
            << QStringList{"qr", "--map", "Name=Spalte", "x.csv"} << "FELD=SPALTE";
        QTest::newRow("bad kind") << QStringList{"certificates", "--kind", "Gold", "x.xlsx"}
                                  << "--kind";
        QTest::newRow("bad offset")
            << QStringList{"certificates", "--offset-x", "links", "x.xlsx"} << "--offset-x";
        QTest::newRow("two sources")
            << QStringList{"certificates", "a.xlsx", "b.xlsx"} << "genau eine";
    }
    void usage_errors_exit_with_2() {
        QFETCH(QStringList, args);
        QFETCH(QString, message_part);
        const Run r = run_cli(args);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(message_part), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void help_is_german() {
        const Run r = run_cli({"evaluate", "--help"});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains("Wertungsbasis"));
        QCOMPARE(run_cli({"--help"}).code, 0);
    }

    void evaluate_writes_workbook_and_csv() {
        const QString xlsx = out("auswertung/x.xlsx");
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

    void evaluate_refuses_bad_input_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message_part");
        QTest::newRow("unreadable file") << QByteArray() << "leer.csv";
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
    }
    void evaluate_refuses_bad_input() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message_part);
        const QString csv = fxl::test::write_file(dir_.path(), "leer.csv", content);
        const Run r = run_cli({"evaluate", "--out", out("nie.xlsx"), csv});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message_part), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFileInfo::exists(out("nie.xlsx")));
    }

    void qr_writes_cards_and_payloads() {
        const QString pdf = out("karten/karten.pdf");
        const Run r = run_cli({"qr", "--per-page", "12", "--split-by-class", "--out", pdf,
                               example("schuelerlisten/schuelerliste_klassen_5_6.csv")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        const QStringList written = lines(r.out);
        QCOMPARE(written.size(), 5); // PDF, payload CSV, three classes
        QCOMPARE(written[0], QDir::toNativeSeparators(pdf));
        QCOMPARE(written[1], QDir::toNativeSeparators(out("karten/karten.payload.csv")));
        const QByteArray payloads = fxl::test::read_file(written[1]);
        QVERIFY(payloads.contains("Jörg|Müller|5a|m|14.03.2014"));
        QVERIFY(payloads.contains("Björn|Öztürk|5a|m|"));
    }

    void qr_mapping_override_is_used() {
        const Run r = run_cli({"qr", "--map", "Geburtstag=", "--out", out("ohne/k.pdf"),
                               example("schuelerlisten/schuelerliste_klassen_5_6.csv")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(fxl::test::read_file(out("ohne/k.payload.csv")).contains("Jörg|Müller|5a|m|\r\n") ||
                fxl::test::read_file(out("ohne/k.payload.csv")).contains("Jörg|Müller|5a|m|\n"));
    }

    void certificates_from_the_written_workbook() {
        const QString xlsx = out("runde/a.xlsx");
        QCOMPARE(
            run_cli({"evaluate", "--out", xlsx, example("ergebnisse_sportfest_2026.csv")}).code, 0);
        const Run r = run_cli({"certificates", "--organizer", "Schule am See", "--offset-x", "45",
                               "--offset-y", "-1,25", "--test-page", "--out",
                               out("runde/druck_alle_urkunden.pdf"), xlsx});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // groups of three students give one Ehrenurkunde and two Siegerurkunden each
        QCOMPARE(lines(r.out),
                 (QStringList{QDir::toNativeSeparators(out("runde/druck_ehrenurkunde.pdf")),
                              QDir::toNativeSeparators(out("runde/druck_siegerurkunde.pdf"))}));
        QVERIFY(r.err.contains("18 Urkunden"));
    }

    void certificate_offsets_like_the_calibration_input_data() {
        QTest::addColumn<QStringList>("offsets");
        QTest::addColumn<double>("dx_mm");
        QTest::addColumn<double>("dy_mm");
        QTest::newRow("negative values after the options")
            << QStringList{"--offset-x", "-1.5", "--offset-y", "-1,25"} << -1.5 << -1.2;
        QTest::newRow("joined with =")
            << QStringList{"--offset-x=-0,5", "--offset-y=2 mm"} << -0.5 << 2.0;
        QTest::newRow("clamped to the range")
            << QStringList{"--offset-x", "45", "--offset-y", "-45"} << 30.0 << -30.0;
        QTest::newRow("rounded to one decimal")
            << QStringList{"--offset-x", "1.27", "--offset-y", "0,75"} << 1.3 << 0.8;
    }
    void certificate_offsets_like_the_calibration_input() {
        QFETCH(QStringList, offsets);
        QFETCH(double, dx_mm);
        QFETCH(double, dy_mm);
        const QString xlsx = out("versatz/a.xlsx");
        if (!QFileInfo::exists(xlsx)) {
            QCOMPARE(
                run_cli({"evaluate", "--out", xlsx, example("ergebnisse_sportfest_2026.csv")}).code,
                0);
        }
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
        const auto before = first_word({}, "ohne.pdf");
        const auto after =
            first_word(offsets, QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
        QVERIFY(before && after);
        const double pt_per_mm = 72.0 / 25.4;
        // The A5 form is upright: x to the right, y upwards (the viewer's y runs down).
        QVERIFY(qAbs(after->left() - before->left() - dx_mm * pt_per_mm) < 0.01);
        QVERIFY(qAbs(before->top() - after->top() - dy_mm * pt_per_mm) < 0.01);
    }

    // An old .xls source is read by fxl-cli's own child process: a sound one prints, one on
    // which the .xls library crashes ends in a German sentence, not in a crash of fxl-cli.
    void certificates_from_old_workbooks() {
        using fxl::test::XlsCell;
        const QString xls = out("alt/auswertung.xls");
        QDir().mkpath(out("alt"));
        QVERIFY(fxl::test::write_xls(
            xls,
            {{"Gesamt",
              {{XlsCell(QString("Klasse")), XlsCell(QString("Urkunde")),
                XlsCell(QString("Vorname")), XlsCell(QString("Nachname")),
                XlsCell(QString("Geschlecht")), XlsCell(QString("Gesamtpunkte"))},
               {XlsCell(QString("5a")), XlsCell(QString("Ehrenurkunde")), XlsCell(QString("Jörg")),
                XlsCell(QString("Müller")), XlsCell(QString("m")), XlsCell(4.0)}}}}));
        Run r = run_cli({"certificates", "--out", out("alt/druck.pdf"), xls});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(lines(r.out),
                 QStringList{QDir::toNativeSeparators(out("alt/druck_ehrenurkunde.pdf"))});
        QVERIFY(fxl::test::read_pdf_text(out("alt/druck_ehrenurkunde.pdf"))[0].texts().contains(
            "Müller"));

        const QString damaged = QStringLiteral(FXL_TEST_FIXTURES "/xls/absturz_beim_oeffnen.xls");
        r = run_cli({"certificates", "--out", out("alt/kaputt.pdf"), damaged});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err.trimmed(),
                 QStringLiteral("Die Datei „%1“ ist beschädigt und kann nicht gelesen werden.")
                     .arg(QDir::toNativeSeparators(damaged)));
    }

    void certificates_refuse_a_foreign_source() {
        const QString csv = fxl::test::write_file(dir_.path(), "fremd.csv", "A;B\n1;2\n");
        const Run r = run_cli({"certificates", csv});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("Die Auswertung enthält nicht die erwarteten Felder: "),
                 qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
