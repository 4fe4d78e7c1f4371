/*
 * Cancels exports at a chosen progress text and checks what is left in the output folder.
 * export_cancelled runs the same export twice into one folder: first to leave the outputs of an
 * earlier run, then with a token that is requested from inside the progress callback, so that the
 * text and not the timing fixes the moment. Before the first file is written the request must be
 * accepted and the folder stay as it was; afterwards it must be refused and the export finish. The
 * last test checks the token alone, without an export.
 */
#include "fxl_modern/services/cancellation.h"
#include "fxl_modern/services/certificate_export.h"
#include "fxl_modern/services/evaluation_export.h"
#include "fxl_modern/services/qr_sheet_export.h"
#include "support/summary_builder.h"
#include "support/test_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <map>

using namespace fxl::services;

namespace {

// Every file of the folder with its bytes.
std::map<QString, QByteArray> folder_files(const QString& dir) {
    // Sorted by name, so two readings of a folder can be compared entry by entry. QDir::Files
    // leaves out sub-folders.
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(dir).entryList(QDir::Files)) {
        files[name] = fxl::test::read_file(QDir(dir).filePath(name));
    }
    return files;
}

// The values follow from n alone, so both runs of an export get the same input. Child 3, for
// example, is in 5b, is w and has 3 + (3 * 7) % 11 = 13 in each discipline.
QString results_csv(const QString& dir) {
    QString text =
        QStringLiteral("Vorname;Nachname;Klasse;Geschlecht;Disziplin;Endwert;Endwert_Anzeige\n");
    for (int n = 0; n < 40; ++n) {
        for (const QString discipline : {"Sprint", "Weitsprung", "Ballwurf", "Dauerlauf"}) {
            text += QStringLiteral("Kind%1;Muster;5%2;%3;%4;%5;%5\n")
                        .arg(n)
                        .arg(n % 2 == 0 ? 'a' : 'b')
                        .arg(n % 3 == 0 ? 'w' : 'm')
                        .arg(discipline)
                        .arg(3 + (n * 7) % 11);
        }
    }
    return fxl::test::write_file(dir, QStringLiteral("ergebnisse.csv"), text.toUtf8());
}

// Odd n go to 5a and even n to 5b. With two classes the split by class has PDFs left to write
// after the main sheet.
QString students_csv(const QString& dir) {
    QString text = QStringLiteral("Vorname;Nachname;Klasse;Geschlecht;Geburtsdatum\n");
    for (int n = 0; n < 30; ++n) {
        text += QStringLiteral("Kind%1;Muster;%2;w;01.02.2014\n").arg(n).arg(n % 2 ? "5a" : "5b");
    }
    return fxl::test::write_file(dir, QStringLiteral("schueler.csv"), text.toUtf8());
}

// Runs one export of the kind named, into `out`, reading its input from `in`.
void run_export(const QString& kind, const QString& in, const QString& out,
                const ProgressFn& progress) {
    if (kind == QLatin1String("Auswertung")) {
        EvaluationOptions options;
        options.files = {results_csv(in)};
        options.out_xlsx = QDir(out).filePath(QStringLiteral("auswertung.xlsx"));
        options.export_wide_csv = true;
        options.export_compact_pdf = true;
        options.progress = progress;
        run_evaluation_export(options);
    } else if (kind == QLatin1String("Urkunden")) {
        CertificateOptions options;
        options.summary_df = fxl::test::generated_summary(120, 4);
        options.out_pdf = QDir(out).filePath(QStringLiteral("urkunden.pdf"));
        options.progress = progress;
        run_certificate_export(options);
    } else {
        // Any kind other than the two above lands here, so a misspelt kind in the test table would
        // run the QR export.
        QrExportOptions options;
        options.files = {students_csv(in)};
        options.mapping = {{"Vorname", "Vorname"},
                           {"Nachname", "Nachname"},
                           {"Klasse", "Klasse"},
                           {"Geschlecht", "Geschlecht"},
                           {"Geburtstag", "Geburtstag"}};
        options.out_pdf = QDir(out).filePath(QStringLiteral("qr.pdf"));
        options.split_by_class = true;
        options.progress = progress;
        run_qr_export(options);
    }
}

} // namespace

class TestCancellation : public QObject {
    Q_OBJECT

private slots:
    void export_cancelled_data();
    void export_cancelled();
    void thread_without_token_is_never_cancelled();
};

void TestCancellation::export_cancelled_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("cancel_at"); // the progress text at which the teacher cancels
    QTest::addColumn<bool>("stops");

    // Before anything is written: the export stops and the folder is as it was.
    QTest::newRow("evaluation, reading") << "Auswertung"
                                         << "Lese CSV-Dateien…" << true;
    QTest::newRow("evaluation, before the workbook") << "Auswertung"
                                                     << "Schreibe Excel…" << true;
    // Texts are matched by their start, so the row stops after "1/" and does not depend on the
    // total.
    QTest::newRow("certificates, drawing") << "Urkunden"
                                           << "Ehrenurkunden 1/" << true;
    QTest::newRow("QR cards, drawing") << "QR"
                                       << "Erzeuge QR-PDF…" << true;
    // Once the first file is written, the export finishes the set.
    QTest::newRow("evaluation, workbook written") << "Auswertung"
                                                  << "Schreibe kompakte Ergebnis-PDF…" << false;
    QTest::newRow("certificates, first kind written") << "Urkunden"
                                                      << "Siegerurkunden 1/" << false;
    QTest::newRow("QR cards, main sheet written") << "QR"
                                                  << "Erzeuge Klassen-PDFs…" << false;
}

void TestCancellation::export_cancelled() {
    QFETCH(QString, kind);
    QFETCH(QString, cancel_at);
    QFETCH(bool, stops);

    QTemporaryDir in;
    QTemporaryDir out;
    // Outputs of an earlier run stand in the folder.
    run_export(kind, in.path(), out.path(), nullptr);
    const std::map<QString, QByteArray> before = folder_files(out.path());
    // With fewer than two files there would be no set to finish after the first one, and two empty
    // folders would compare equal.
    QVERIFY(before.size() >= 2);
    // A file the export does not know and must leave alone. It is added after before was taken, so
    // it has to come out of after again before the two are compared.
    fxl::test::write_file(out.path(), QStringLiteral("notiz.txt"), "bleibt");

    CancelToken token;
    bool asked = false;
    bool accepted = false;
    QStringList texts;
    const ProgressFn progress = [&](const QString& text) {
        texts << text;
        // asked keeps it to one request: a second one gives false even when the first was
        // accepted, and would overwrite accepted.
        if (!asked && text.startsWith(cancel_at)) {
            asked = true;
            accepted = token.request();
        }
    };
    bool cancelled = false;
    {
        // Covers the second run only, and ends before its token does.
        const CancelScope scope(&token);
        try {
            run_export(kind, in.path(), out.path(), progress);
        } catch (const TaskCancelled&) {
            cancelled = true;
        }
    }
    // If the text never came, the checks below would say nothing about cancelling; the failure
    // then lists the texts that did come.
    QVERIFY2(asked, qPrintable(texts.join(u'|')));
    QCOMPARE(accepted, stops);
    QCOMPARE(cancelled, stops);

    std::map<QString, QByteArray> after = folder_files(out.path());
    // If the note is gone, operator[] adds an empty entry and the comparison fails.
    QCOMPARE(after[QStringLiteral("notiz.txt")], QByteArray("bleibt"));
    after.erase(QStringLiteral("notiz.txt"));
    // Cancelled: every earlier output byte for byte. Finished: the same set of files again.
    QStringList before_names, after_names;
    for (const auto& [name, bytes] : before) {
        before_names << name;
    }
    for (const auto& [name, bytes] : after) {
        after_names << name;
    }
    // Both lists come out of maps in the same order. A half-written or temporary file left behind
    // would show here as an extra name.
    QCOMPARE(after_names, before_names);
    if (stops) {
        // Bytes are compared only after a cancelled run, since a finished one has written its
        // files anew.
        QVERIFY(after == before);
    }
}

void TestCancellation::thread_without_token_is_never_cancelled() {
    CancelToken token;
    QVERIFY(token.request());
    QVERIFY(!token.request()); // asked once
    // Only the thread the token is installed on stops.
    cancel_point();
    // The token is already requested, yet neither call throws, because no scope has installed it
    // on this thread.
    writing_point();
    const CancelScope scope(&token);
    QVERIFY_THROWS_EXCEPTION(TaskCancelled, cancel_point());
    {
        // A null token shields the inner block. When this scope ends the outer token counts again,
        // which the throw from writing_point() below shows.
        const CancelScope none(nullptr);
        cancel_point();
    }
    QVERIFY_THROWS_EXCEPTION(TaskCancelled, writing_point());
}

QTEST_GUILESS_MAIN(TestCancellation)
#include "tst_cancellation.moc"
