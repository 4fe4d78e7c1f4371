/*
 * Qt Test cases for a window that runs one background task at a time in a slot, current_worker,
 * and for how a task's failure becomes a report, a dialog and a log file. Most cases start a task
 * on a RecordingWindow, hold it at a semaphore, check the window from the test thread, release the
 * semaphore and then spin the event loop until the slot is empty. The window's dialogs are read
 * back from its recorded boxes, and its answers are preset through its choose_ fields. Two cases
 * need no window: one runs a WorkerThread directly, the other only feeds strings to failure_hint.
 * The error log is a real file in the default output folder, shared by the cases that fail a task.
 */
#include "app/recording_window.h"

#include "fxl_modern/app/shell/worker_thread.h"
#include "fxl_modern/core/default_paths.h"
#include "fxl_modern/core/errors.h"
#include "fxl_modern/services/progress.h"
#include "fxl_modern/services/save_file.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>
#include <stdexcept>

using fxl::app::WorkerThread;

namespace {

QString log_path() {
    return QDir(fxl::core::get_default_output_dir()).filePath(QStringLiteral("fxl_error.log"));
}

// Yields a null string when the log cannot be opened, so a missing log fails the endsWith check in
// the caller.
QString read_log() {
    QFile file(log_path());
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.readAll());
}

// Runs the task as the window's one task and waits until the slot is empty again.
void run_to_end(RecordingWindow& window, WorkerThread::Task task,
                std::function<void(const QVariant&)> on_success = nullptr) {
    // The QTRY macro after this call spins the event loop while it polls. That lets signals from
    // the worker thread reach the window here and empty the slot; a blocking wait on this thread
    // would hold them back.
    window._start_worker(std::move(task), std::move(on_success));
    QTRY_VERIFY_WITH_TIMEOUT(!window.current_worker, 10000);
}

// A missing or unreadable file gives an empty array, which matches neither "alt" nor "neu", so
// such a file cannot pass a content check.
QByteArray file_content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A task that writes "neu" into `path`, either before its first progress text or after it,
// and in between waits at `gate`, so that the test can act while it runs.
WorkerThread::Task writing_task(const fxl::services::ProgressFn& progress, QSemaphore& gate,
                                const QString& path, bool write_first) {
    // The semaphore is captured by reference and must outlive the task; the callback and the path
    // are copied into the lambda.
    return [progress, &gate, path, write_first] {
        if (write_first) {
            fxl::services::save_file_atomically(path, "neu");
        }
        // The "1/4" in the text is also what the cancel test reads back from the progress bar, as
        // value 1 of maximum 4.
        fxl::services::_p(QStringLiteral("Schritt 1/4…"), progress);
        gate.acquire();
        // A cancel requested at the gate takes effect in this call: with nothing written yet it
        // does not return, so the save below is not reached and the file keeps "alt". With
        // write_first set it returns and the task runs to its end.
        fxl::services::_p(QStringLiteral("Schritt 2/4…"), progress);
        fxl::services::save_file_atomically(path, "neu");
        return QVariant(1);
    };
}

QPushButton* cancel_button(RecordingWindow& window) {
    // The button is found by its visible caption, so a change of that wording makes this return
    // nullptr.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Abbrechen")) {
            return button;
        }
    }
    return nullptr;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot named with the suffix
// _data first, to fetch the rows for the slot without it. Each case builds its own window, so the
// log file is the state that can carry over from one case to the next.
class TestWorker : public QObject {
    Q_OBJECT

private slots:
    void report_form_data();
    void report_form();
    void hint_rule_data();
    void hint_rule();
    void success_delivers_result();
    void failure_shows_hint_and_writes_log();
    void failure_without_log();
    void second_task_refused_while_one_runs();
    void status_line_tells_what_runs_data();
    void status_line_tells_what_runs();
    void progress_in_order_and_dropped_after_clear();
    void open_offer();
    void cancel_data();
    void cancel();
    void close_while_a_task_runs_data();
    void close_while_a_task_runs();
    void reads_wait_or_are_refused();
};

void TestWorker::report_form_data() {
    // The number selects the throw in report_form: 0 throws a DataError, 1 a
    // std::invalid_argument, 2 an int and 3 std::bad_alloc.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("last_line");
    QTest::newRow("our error") << 0 << "DataError: Spalte „Klasse“ fehlt.";
    QTest::newRow("standard exception")
        << 1
        << "ValueError: Im Hintergrundvorgang ist ein unerwarteter Fehler aufgetreten (bad value).";
    QTest::newRow("out of memory")
        << 3
        << "MemoryError: Der Arbeitsspeicher reicht für diesen Vorgang nicht aus. Bitte andere "
           "Programme schließen und es noch einmal versuchen.";
    QTest::newRow("anything else")
        << 2 << "UnknownError: Unbekannter Fehler im Hintergrundvorgang.";
}

void TestWorker::report_form() {
    QFETCH(int, which);
    QFETCH(QString, last_line);
    // The return type has to be spelled out because every path throws; without it the lambda would
    // be deduced to return void and not fit a task that yields a QVariant.
    WorkerThread worker([which]() -> QVariant {
        if (which == 0) {
            throw fxl::core::DataError(QStringLiteral("Spalte „Klasse“ fehlt."));
        }
        if (which == 1) {
            throw std::invalid_argument("bad value");
        }
        if (which == 3) {
            throw std::bad_alloc();
        }
        // An int derives from no exception class, so this reaches the handling for anything that
        // is not a std::exception.
        throw 42;
    });
    // Both spies are attached before start, so a signal from a task that throws at once is not
    // missed.
    QSignalSpy errors(&worker, &WorkerThread::error);
    QSignalSpy successes(&worker, &WorkerThread::success);
    worker.start();
    // This only waits for the thread to end. The error signal may still be queued for this thread,
    // which is why the count is polled with QTRY_COMPARE afterwards.
    QVERIFY(worker.wait(10000));
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(successes.count(), 0);
    const QStringList lines = errors.at(0).at(0).toString().split('\n');
    QVERIFY(lines.size() >= 2); // location lines come first
    QCOMPARE(lines.last(), last_line);
    // The expected hint is the last line after its first ": ". For "DataError: Spalte…" the
    // separator is at index 9, so the hint starts at index 11.
    QCOMPARE(fxl::app::failure_hint(errors.at(0).at(0).toString()),
             last_line.mid(last_line.indexOf(": ") + 2));
}

void TestWorker::hint_rule_data() {
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("hint");
    QTest::newRow("failure line") << "Traceback\n  in run\nDataError: Zu wenig Daten."
                                  << "Zu wenig Daten.";
    // A kind ending in "Exception" counts as a failure line just as one ending in "Error" does.
    QTest::newRow("exception kind") << "in run\nValueException: kaputt"
                                    << "kaputt";
    // The message runs from the failure line to the end of the report. Indentation of the
    // following lines and the final newline are dropped, but the line breaks between them stay.
    QTest::newRow("three-line message")
        << "in run\nFileError: Zeile eins\n  Zeile zwei\nZeile drei\n"
        << "Zeile eins\nZeile zwei\nZeile drei";
    QTest::newRow("last qualifying line wins")
        << "in run\nDataError: erste\nwährend\nFormatError: zweite"
        << "zweite";
    // With no message after the kind, the hint is the trimmed last line including its colon, never
    // an empty text.
    QTest::newRow("only a colon after the kind, last line") << "in run\nDataError: "
                                                            << "DataError:";
    // The last line has no message, so the earlier FileError line is chosen, and its message then
    // takes in everything below it, the bare "DataError:" included.
    QTest::newRow("colon-only line skipped for an earlier one") << "FileError: früher\nDataError:"
                                                                << "früher\nDataError:";
    // Neither "Hinweis" nor "Errors" ends in "Error", so no line qualifies and the hint falls back
    // to the whole last line.
    QTest::newRow("head must end in Error") << "in run\nHinweis: nichts\nErrors: egal"
                                            << "Errors: egal";
    // The fallback skips trailing blank lines and trims the line it picks.
    QTest::newRow("no failure line") << "erste Zeile\n  letzte Zeile  \n\n"
                                     << "letzte Zeile";
    QTest::newRow("separator is colon and blank") << "in run\nDataError:ohne Blank"
                                                  << "DataError:ohne Blank";
    QTest::newRow("first separator splits") << "KeyError: a: b"
                                            << "a: b";
    QTest::newRow("empty report") << ""
                                  << "Unbekannter Fehler";
    QTest::newRow("blank report") << " \n\t\n"
                                  << "Unbekannter Fehler";
}

void TestWorker::hint_rule() {
    QFETCH(QString, report);
    QFETCH(QString, hint);
    QCOMPARE(fxl::app::failure_hint(report), hint);
}

void TestWorker::success_delivers_result() {
    RecordingWindow window;
    fxl::services::EvaluationResult result;
    result.out_xlsx = QStringLiteral("/tmp/a.xlsx");
    QVariant received;
    // The result is copied into the task and comes back wrapped in a QVariant, so the check below
    // covers the whole way through the worker to the success handler. The path in it is only
    // compared, not opened.
    run_to_end(
        window, [result] { return QVariant::fromValue(result); },
        [&received](const QVariant& value) { received = value; });
    QVERIFY(received.canConvert<fxl::services::EvaluationResult>());
    QCOMPARE(received.value<fxl::services::EvaluationResult>().out_xlsx, result.out_xlsx);
    QVERIFY(window.boxes.isEmpty());
}

void TestWorker::failure_shows_hint_and_writes_log() {
    RecordingWindow window;
    // A known text is set first so that the last check can tell whether the error dialog touched
    // the status line. No status texts are passed to these starts.
    window._set_status(QStringLiteral("Starte…"));
    bool succeeded = false;
    const auto on_success = [&succeeded](const QVariant&) { succeeded = true; };
    run_to_end(
        window, []() -> QVariant { throw fxl::core::FileError(QStringLiteral("Erster Fehler.")); },
        on_success);
    // The second failure has a message of three lines, to check that dialog and log keep all of
    // them and that the log is replaced, not appended to.
    run_to_end(
        window,
        []() -> QVariant {
            throw fxl::core::OutputFolderError(QStringLiteral("Zeile 1\nZeile 2\nZeile 3"));
        },
        on_success);
    QVERIFY(!succeeded);
    QCOMPARE(window.boxes.size(), 2);
    const QString path = QDir::toNativeSeparators(QFileInfo(log_path()).absoluteFilePath());
    QCOMPARE(window.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(window.boxes[0].title, QStringLiteral("Fehler"));
    QCOMPARE(window.boxes[0].text, QStringLiteral("Erster Fehler.\n\nDetails stehen in: ") + path);
    QCOMPARE(window.boxes[1].text,
             QStringLiteral("Zeile 1\nZeile 2\nZeile 3\n\nDetails stehen in: ") + path);
    // Only the latest report is kept.
    const QString log = read_log();
    QVERIFY(log.endsWith(QStringLiteral("OutputFolderError: Zeile 1\nZeile 2\nZeile 3")));
    QVERIFY(!log.contains(QStringLiteral("Erster Fehler")));
    // The error dialog leaves the status line alone.
    QCOMPARE(window.status(), QStringLiteral("Starte…"));
}

void TestWorker::failure_without_log() {
    // A folder where the log file should be: writing fails, the dialog drops the details line.
    QFile::remove(log_path());
    QVERIFY(QDir().mkpath(log_path()));
    RecordingWindow window;
    run_to_end(window, []() -> QVariant {
        throw fxl::core::DataError(QStringLiteral("Keine Schüler gefunden."));
    });
    // The folder is removed before the comparisons, since a failing QCOMPARE returns at once and
    // would leave it blocking the log for later cases.
    QVERIFY(QDir().rmdir(log_path()));
    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].text, QStringLiteral("Keine Schüler gefunden."));
}

void TestWorker::second_task_refused_while_one_runs() {
    RecordingWindow window;
    QSemaphore latch;
    bool first_done = false;
    bool second_ran = false;
    window._start_worker(
        [&latch] {
            // Keeps the first task in the slot until the test releases it, so the second start is
            // certain to find the slot taken.
            latch.acquire();
            return QVariant(1);
        },
        [&first_done](const QVariant& v) { first_done = v.toInt() == 1; });
    QVERIFY(window.current_worker);
    // Kept only to compare identity later: the refused start must leave this same worker in the
    // slot.
    WorkerThread* running = window.current_worker.get();

    window._set_status(QStringLiteral("Berechne Vorschau…"));
    window._start_worker(
        [&second_ran] {
            second_ran = true;
            return QVariant();
        },
        nullptr);
    // The refusal is checked without spinning the event loop, so the notice has to be recorded
    // before _start_worker returns.
    QCOMPARE(window.boxes.size(), 1);
    QCOMPARE(window.boxes[0].icon, QMessageBox::Information);
    QCOMPARE(window.boxes[0].title, QStringLiteral("Hinweis"));
    QCOMPARE(window.boxes[0].text, QStringLiteral("Es läuft bereits ein Vorgang."));
    QCOMPARE(window.current_worker.get(), running);
    QCOMPARE(window.status(), QStringLiteral("Berechne Vorschau…"));

    latch.release();
    QTRY_VERIFY_WITH_TIMEOUT(!window.current_worker, 10000);
    QVERIFY(first_done);
    // Checked after the slot has emptied, which shows that the second task was refused for good
    // and not queued behind the first.
    QVERIFY(!second_ran);
}

void TestWorker::status_line_tells_what_runs_data() {
    QTest::addColumn<bool>("busy");  // another task runs when this one is started
    QTest::addColumn<bool>("fails"); // the task throws after its progress text
    QTest::addColumn<QString>("after_start");
    QTest::addColumn<QString>("at_end");

    QTest::newRow("succeeds") << false << false << "Starte Export…"
                              << "Export fertig.";
    QTest::newRow("fails after a progress text") << false << true << "Starte Export…"
                                                 << "Export fehlgeschlagen.";
    // The refused start writes nothing: the line keeps telling what really runs.
    QTest::newRow("refused while another runs") << true << false << "Anderer Vorgang 3/9…"
                                                << "Anderer Vorgang 3/9…";
}

void TestWorker::status_line_tells_what_runs() {
    QFETCH(bool, busy);
    QFETCH(bool, fails);
    QFETCH(QString, after_start);
    QFETCH(QString, at_end);

    RecordingWindow window;
    QSemaphore other_done;
    if (busy) {
        window._start_worker([&other_done] {
            other_done.acquire();
            return QVariant();
        });
        window._set_status(QStringLiteral("Anderer Vorgang 3/9…"));
    }
    const fxl::services::ProgressFn progress = window._progress_callback();
    QSemaphore go;
    // The pair at the end of this call holds the text shown on start and the one shown on failure.
    // On success the handler sets the text itself. In the failing row the line goes from "Starte
    // Export…" over the progress text to "Export fehlgeschlagen."
    const bool started = window._start_worker(
        [&go, progress, fails]() -> QVariant {
            // Holds the task before its progress text, so that the start text is still in the
            // status line when after_start is compared.
            go.acquire();
            fxl::services::_p(QStringLiteral("Schreibe Export 1/2…"), progress);
            if (fails) {
                throw fxl::core::FileError(QStringLiteral("Platte voll."));
            }
            return QVariant();
        },
        [&window](const QVariant&) { window._set_status(QStringLiteral("Export fertig.")); },
        {QStringLiteral("Starte Export…"), QStringLiteral("Export fehlgeschlagen.")});
    QCOMPARE(started, !busy);
    QCOMPARE(window.status(), after_start);
    // Only one of the two semaphores has a waiting task: other_done when busy, go otherwise.
    // Releasing both serves every row.
    go.release();
    other_done.release();
    QTRY_VERIFY_WITH_TIMEOUT(!window.current_worker, 10000);
    QCOMPARE(window.status(), at_end);
    // One box in either special row: the notice of the refused start, or the error dialog of the
    // failed task. A task that succeeds shows none.
    QCOMPARE(window.boxes.size(), busy || fails ? 1 : 0);
}

void TestWorker::progress_in_order_and_dropped_after_clear() {
    RecordingWindow window;
    const fxl::services::ProgressFn progress = window._progress_callback();
    QSemaphore gate;
    QSemaphore latch;
    QString status_at_success;
    window._start_worker(
        [progress, &gate, &latch] {
            // No text is sent until the test has connected its own slot below; otherwise the first
            // texts could be missing from seen.
            gate.acquire();
            for (int i = 1; i <= 50; ++i) {
                fxl::services::_p(QStringLiteral("Schritt %1…").arg(i), progress);
            }
            // Separates the fifty texts from the last one, so the status line can be checked at
            // "Schritt 50…" while the task is still running.
            latch.acquire();
            fxl::services::_p(QStringLiteral("Letzter Schritt…"), progress);
            return QVariant();
        },
        [&window, &status_at_success](const QVariant&) { status_at_success = window.status(); });
    // Texts arrive on the window thread in the order sent, as the status line receives them.
    QStringList seen;
    // The window is the context object, so the lambda runs on the window's thread and may append
    // to seen without a lock.
    connect(window.current_worker.get(), &WorkerThread::progress, &window,
            [&seen](const QString& text) { seen.push_back(text); });
    gate.release();
    QStringList expected;
    for (int i = 1; i <= 50; ++i) {
        expected.push_back(QStringLiteral("Schritt %1…").arg(i));
    }
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 50, 10000);
    QCOMPARE(seen, expected);
    QCOMPARE(window.status(), QStringLiteral("Schritt 50…"));

    latch.release();
    QTRY_VERIFY_WITH_TIMEOUT(!window.current_worker, 10000);
    // The last text reaches the status line before the result is handled.
    QCOMPARE(status_at_success, QStringLiteral("Letzter Schritt…"));

    // With the slot empty, texts are dropped.
    window._set_status(QStringLiteral("Fertig."));
    // Called directly from the test thread after the task has ended. The events are processed
    // next, so that a text that had merely been queued would still show up in the comparison.
    progress(QStringLiteral("zu spät…"));
    QCoreApplication::processEvents();
    QCOMPARE(window.status(), QStringLiteral("Fertig."));
}

void TestWorker::open_offer() {
    QTemporaryDir dir;
    const QString file = dir.filePath("out.pdf");
    {
        // Creates an empty file; the offer only needs it to exist.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    RecordingWindow window;

    window.choose_open = false;
    window._offer_to_open_file("Erfolgreich", "QR-PDF erstellt", file, "PDF öffnen");
    QCOMPARE(window.boxes.size(), 1);
    QVERIFY(window.opened.isEmpty());

    window.choose_open = true;
    window._offer_to_open_file("Erfolgreich", "QR-PDF erstellt", file, "PDF öffnen");
    // The canonical path is compared because the temporary folder may be reached through a
    // symbolic link.
    QCOMPARE(window.opened, QStringList{QFileInfo(file).canonicalFilePath()});
    QCOMPARE(window.boxes.size(), 2);

    window.desktop_opens = false;
    window._offer_to_open_file("Erfolgreich", "x", file);
    // Two more boxes, since choose_open is still true: the offer itself and then the message that
    // opening failed, at index 3.
    QCOMPARE(window.boxes.size(), 4);
    QCOMPARE(window.boxes[3].title, QStringLiteral("Öffnen fehlgeschlagen"));
    QCOMPARE(window.boxes[3].text, QStringLiteral("Die Datei konnte nicht geöffnet werden:\n") +
                                       QDir::toNativeSeparators(file));

    QVERIFY(QFile::remove(file));
    window._offer_to_open_file("Erfolgreich", "x", file);
    QCOMPARE(window.boxes.size(), 6);
    QCOMPARE(window.boxes[5].icon, QMessageBox::Warning);
    QCOMPARE(window.boxes[5].title, QStringLiteral("Datei fehlt"));
    QCOMPARE(window.boxes[5].text,
             QStringLiteral("Die Datei wurde nicht gefunden:\n") + QDir::toNativeSeparators(file));
    // The failed attempt counts as the second entry, because opened records what was tried. The
    // missing file adds none, so it is noticed before the desktop is asked.
    QCOMPARE(window.opened.size(), 2);
}

void TestWorker::cancel_data() {
    QTest::addColumn<bool>("write_first");
    QTest::addColumn<QByteArray>("content_at_end");
    QTest::addColumn<QString>("status_after_click");
    QTest::addColumn<QString>("status_at_end");

    // Nothing written yet: the task stops at its next progress point, the old file stays.
    QTest::newRow("before writing") << false << QByteArray("alt") << "Wird abgebrochen…"
                                    << "Abgebrochen.";
    // Once a file is written the task finishes, so no half set of outputs is left behind.
    QTest::newRow("while writing")
        << true << QByteArray("neu")
        << "Die Dateien werden bereits geschrieben – der Vorgang wird noch zu Ende geführt."
        << "Fertig.";
}

void TestWorker::cancel() {
    QFETCH(bool, write_first);
    QFETCH(QByteArray, content_at_end);
    QFETCH(QString, status_after_click);
    QFETCH(QString, status_at_end);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ergebnis.csv"));
    // The test itself saves the old content before the task starts. That must not count as a file
    // the task has written, or the row "before writing" could not be cancelled.
    fxl::services::save_file_atomically(path, "alt");

    RecordingWindow window;
    // A child widget counts as visible only while its window is shown, so without this the later
    // isVisible checks could not succeed.
    window.show();
    QPushButton* cancel = cancel_button(window);
    QVERIFY(cancel);
    QVERIFY(!cancel->isVisible());
    QVERIFY(!window.task_progress->isVisible());

    QSemaphore gate;
    bool succeeded = false;
    window._start_worker(writing_task(window._progress_callback(), gate, path, write_first),
                         [&](const QVariant&) {
                             succeeded = true;
                             window._set_status(QStringLiteral("Fertig."));
                         });
    // While it runs: the button, the bar and the busy cursor.
    QVERIFY(cancel->isVisible());
    QVERIFY(window.task_progress->isVisible());
    QCOMPARE(window.cursor().shape(), Qt::BusyCursor);
    // Once this text shows, the task has passed its optional first write, so the click below meets
    // the state the row describes.
    QTRY_COMPARE_WITH_TIMEOUT(window.status(), QStringLiteral("Schritt 1/4…"), 10000);
    QCOMPARE(window.task_progress->maximum(), 4);
    QCOMPARE(window.task_progress->value(), 1);

    QTest::mouseClick(cancel, Qt::LeftButton);
    // The click is handled synchronously, and the task is still held at the gate, so this is the
    // answer to the click itself and not a later progress text.
    QCOMPARE(window.status(), status_after_click);
    QVERIFY(!cancel->isEnabled());
    gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!window.current_worker, 10000);

    QCOMPARE(window.status(), status_at_end);
    // The success handler runs only in the row where the file was already written; a cancelled
    // task does not count as a success.
    QCOMPARE(succeeded, write_first);
    QCOMPARE(file_content(path), content_at_end);
    // Cancelling is reported in the status line alone, without any dialog.
    QCOMPARE(window.shown(), QStringList());
    QVERIFY(!cancel->isVisible());
    QVERIFY(!window.task_progress->isVisible());
    QCOMPARE(window.cursor().shape(), Qt::ArrowCursor);

    // The next task can be cancelled again.
    QVERIFY(window._start_worker([] { return QVariant(); }));
    QVERIFY(cancel->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!window.current_worker, 10000);
}

void TestWorker::close_while_a_task_runs_data() {
    QTest::addColumn<bool>("cancel_and_close");
    QTest::addColumn<QByteArray>("content_at_end");

    QTest::newRow("cancel and close") << true << QByteArray("alt");
    QTest::newRow("wait") << false << QByteArray("neu");
}

void TestWorker::close_while_a_task_runs() {
    QFETCH(bool, cancel_and_close);
    QFETCH(QByteArray, content_at_end);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ergebnis.csv"));
    fxl::services::save_file_atomically(path, "alt");
    RecordingWindow window;
    window.show();
    // Presets the answer to the question asked on closing: true stands for cancel and close, false
    // for waiting.
    window.choose_accept = cancel_and_close;
    QSemaphore gate;
    // With write_first false, nothing has been written when the window is closed. The cancelled
    // task therefore leaves "alt", while the one waited for writes "neu".
    window._start_worker(writing_task(window._progress_callback(), gate, path, false));
    QTRY_COMPARE_WITH_TIMEOUT(window.status(), QStringLiteral("Schritt 1/4…"), 10000);

    // The window stays open while the task runs, whatever the answer.
    QVERIFY(!window.close());
    QCOMPARE(window.shown(),
             QStringList{QStringLiteral("Vorgang läuft: Es läuft noch ein Vorgang. Abbrechen und "
                                        "schließen, oder warten?")});
    QVERIFY(window.isVisible());
    gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!window.current_worker, 10000);
    // Then it closes by itself, and what the task wrote is complete or nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
    QCOMPARE(file_content(path), content_at_end);

    // Closing without a task asks nothing.
    RecordingWindow idle;
    idle.show();
    QVERIFY(idle.close());
    QVERIFY(idle.boxes.isEmpty());
}

// A read the window starts on its own waits behind the running task and then runs; one the
// teacher asks for is refused like any task. A read offers no cancel, and closing during it
// asks nothing: the window closes once it has ended.
void TestWorker::reads_wait_or_are_refused() {
    RecordingWindow window;
    window.show();
    QSemaphore gate;
    QStringList order;
    QVERIFY(window._start_worker(
        [&gate] {
            gate.acquire();
            return QVariant();
        },
        [&order](const QVariant&) { order << QStringLiteral("Export"); }));

    // The last argument tells the two kinds of read apart: false for one the user asks for,
    // refused here with the usual notice, and true for one the window starts itself, which is
    // accepted and waits.
    QVERIFY(!window._start_read([] { return QVariant(); },
                                [&order](const QVariant&) { order << QStringLiteral("abgelehnt"); },
                                false));
    QCOMPARE(window.shown(), QStringList{QStringLiteral("Hinweis: Es läuft bereits ein Vorgang.")});
    QSemaphore read_gate;
    QVERIFY(window._start_read(
        [&read_gate] {
            read_gate.acquire();
            return QVariant();
        },
        [&order](const QVariant&) { order << QStringLiteral("Lesen"); }, true));
    // Still only the notice of the refused read, so a read that waits in the queue is accepted
    // silently.
    QCOMPARE(window.shown().size(), 1);

    gate.release();
    // The read follows the export, in the same slot, and shows no cancel button.
    QTRY_COMPARE_WITH_TIMEOUT(order, QStringList{QStringLiteral("Export")}, 10000);
    // The read is held at read_gate, so it stays in the slot while the button, the bar and the
    // closing are checked.
    QTRY_VERIFY_WITH_TIMEOUT(window.current_worker, 10000);
    QPushButton* cancel = cancel_button(window);
    QVERIFY(window.task_progress->isVisible());
    QVERIFY(!cancel->isVisible());

    // The close is rejected but remembered: the status line says so, and the window goes away
    // after read_gate is released, without a second call to close().
    QVERIFY(!window.close());
    QCOMPARE(window.shown().size(), 1); // no question
    QVERIFY(window.isVisible());
    QCOMPARE(window.status(),
             QStringLiteral("Das Fenster schließt, sobald das Lesen beendet ist."));
    read_gate.release();
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
    // The handler of the queued read still runs although the window is about to close, and
    // "abgelehnt" is absent because a refused read is not kept for later.
    QCOMPARE(order, (QStringList{QStringLiteral("Export"), QStringLiteral("Lesen")}));
}

// Supplies main() with the application object that the windows and the event loop need. The moc
// output is included after it because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TestWorker)
#include "tst_worker.moc"
