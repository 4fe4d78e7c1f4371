/*
 * Starts an export on the evaluation page, cancels it while its task is held at a progress text,
 * and compares page, output file and folder with a snapshot taken before the start. The snapshot
 * has to follow the import, since loading the results changes the page's texts. Two semaphores
 * order the threads: one tells the test that the task has stopped, the other lets the task go on
 * once the cancel button is pressed. A second export then shows that the cancelled one left
 * nothing blocking the page.
 */
#include "app/dialog_driver.h"
#include "app/recording_window.h"

#include "fxl_modern/app/shell/page_host.h"
#include "support/test_files.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>

using fxl::app::Page;
using fxl::app::page_index;

namespace {

// A window whose tasks stop at their first progress text until the test lets them go on.
using GatedWindow = Gated<RecordingWindow>;

// Writes 64 rows, 16 children with four disciplines each. Class follows n % 2 and sex n % 4, so
// child 0 is 5a/w, 1 is 5b/w, 2 is 5a/m and 3 is 5b/m. The value runs from 3 to 11: child 2 gets 3
// + 10 % 9 = 4.
QString results_csv(const QString& dir) {
    QString text =
        QStringLiteral("Vorname;Nachname;Klasse;Geschlecht;Disziplin;Endwert;Endwert_Anzeige\n");
    for (int n = 0; n < 16; ++n) {
        for (const QString discipline : {"Sprint", "Weitsprung", "Ballwurf", "Dauerlauf"}) {
            text += QStringLiteral("Kind%1;Muster;5%2;%3;%4;%5;%5\n")
                        .arg(n)
                        .arg(n % 2 == 0 ? 'a' : 'b')
                        .arg(n % 4 < 2 ? 'w' : 'm')
                        .arg(discipline)
                        .arg(3 + (n * 5) % 9);
        }
    }
    return fxl::test::write_file(dir, QStringLiteral("ergebnisse.csv"), text.toUtf8());
}

// What the teacher reads on the evaluation page, the status line left out.
QStringList page_texts(RecordingWindow& window) {
    QStringList texts;
    QWidget* page = window.stack->widget(page_index(Page::Evaluation));
    for (const auto* label : page->findChildren<QLabel*>()) {
        texts << label->text();
    }
    for (const auto* edit : page->findChildren<QLineEdit*>()) {
        texts << edit->text();
    }
    // List entries are items and not child widgets, so findChildren does not reach them.
    for (int i = 0; i < window.evaluation.eval_file_list->count(); ++i) {
        texts << window.evaluation.eval_file_list->item(i)->text();
    }
    return texts;
}

} // namespace

class TestCancelExport : public QObject {
    Q_OBJECT

private slots:
    void cancelled_export_leaves_everything_as_it_was();
};

void TestCancelExport::cancelled_export_leaves_everything_as_it_was() {
    QTemporaryDir dir;
    GatedWindow window;
    window.show();
    window.stack->setCurrentIndex(page_index(Page::Evaluation));
    window.evaluation._add_eval_paths({results_csv(dir.path())});
    wait_until_idle(window);
    const QString out = dir.filePath(QStringLiteral("sportfest.xlsx"));
    window.evaluation.eval_output->setText(out);
    const QByteArray earlier = "eine frühere Auswertung";
    fxl::test::write_file(dir.path(), QStringLiteral("sportfest.xlsx"), earlier);
    const QStringList texts_before = page_texts(window);
    const int handed_over_before = window.certificate.certificate_source_df.row_count();

    click_button(window.stack->widget(page_index(Page::Evaluation)),
                 QStringLiteral("Auswertung erstellen"));
    // Blocks this thread without running events until the task has stopped, so the cancel below
    // meets a running export.
    QVERIFY(window.reached.tryAcquire(1, 20000));
    QVERIFY(window.task_progress->isVisible());
    // The cancel comes before the release; the other way round the task could finish first.
    click_button(window.statusBar(), QStringLiteral("Abbrechen"));
    window.go.release();
    QTRY_VERIFY_WITH_TIMEOUT(!window.current_worker, 20000);

    QCOMPARE(window.status(), QStringLiteral("Abgebrochen."));
    QCOMPARE(window.shown(), QStringList());
    QCOMPARE(fxl::test::read_file(out), earlier);
    // The listing would also show a leftover partial file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             (QStringList{"ergebnisse.csv", "sportfest.xlsx"}));
    QCOMPARE(page_texts(window), texts_before);
    QCOMPARE(window.certificate.certificate_source_df.row_count(), handed_over_before);
    QVERIFY(!window.task_progress->isVisible());

    // The page works as before: the next export runs to its end.
    click_button(window.stack->widget(page_index(Page::Evaluation)),
                 QStringLiteral("Auswertung erstellen"));
    QTRY_VERIFY_WITH_TIMEOUT(!window.current_worker, 20000);
    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].title, QStringLiteral("Erfolgreich"));
    QVERIFY(fxl::test::read_file(out) != earlier);
}

QTEST_MAIN(TestCancelExport)
#include "tst_cancel_export.moc"
