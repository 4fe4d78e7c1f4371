/*
 * Runs at most one background task at a time and brings its outcome back to the window.
 * _start_worker and _start_read both end in _launch_worker, which connects the signals, fills the
 * slot current_worker and starts the thread. When the thread's finished notice arrives, the slot
 * is emptied, and then either the window closes or waiting actions run and the next queued read
 * starts. Cancelling, closing and the progress display all depend on that slot and on
 * worker_cancellable_. The rest reports failed tasks and offers to open a file.
 */
#include "fxl_modern/app/shell/main_window.h"

#include "fxl_modern/core/default_paths.h"
#include "fxl_modern/services/save_file.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <utility>

namespace fxl::app {

namespace {

// Writes the report as the only content of fxl_error.log; the path on success, else empty.
QString write_error_log(const QString& report) {
    // Any failure here becomes an empty path, so that a log that cannot be written never keeps the
    // error dialog from appearing.
    try {
        const QString path =
            QDir(core::get_default_output_dir()).filePath(QStringLiteral("fxl_error.log"));
        services::save_file_atomically(path, report.toUtf8());
        return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    } catch (...) {
        return QString();
    }
}

} // namespace

// True means the task was launched, not that it succeeded: its result arrives later through
// `on_success`. While another task runs, the call is refused with a box, and `fn` is dropped.
bool MainWindow::_start_worker(WorkerThread::Task fn,
                               std::function<void(const QVariant&)> on_success,
                               const TaskStatus& status) {
    if (current_worker && current_worker->isRunning()) {
        _show_message(QMessageBox::Information, QStringLiteral("Hinweis"),
                      QStringLiteral("Es läuft bereits ein Vorgang."));
        return false;
    }
    // A task that has ended but whose finished notice is still queued.
    _clear_current_worker();
    _launch_worker(std::move(fn), std::move(on_success), status, true);
    return true;
}

// A queued read also returns true, although it has not started yet; the finished handler in
// _launch_worker takes the queue from the front, one read per ended task. Reads get an empty
// TaskStatus, so they set no start or failure text in the status line.
bool MainWindow::_start_read(WorkerThread::Task fn, std::function<void(const QVariant&)> on_success,
                             bool queued) {
    if (current_worker && current_worker->isRunning()) {
        if (queued) {
            queued_reads_.push_back({std::move(fn), std::move(on_success)});
            return true;
        }
        _show_message(QMessageBox::Information, QStringLiteral("Hinweis"),
                      QStringLiteral("Es läuft bereits ein Vorgang."));
        return false;
    }
    _clear_current_worker();
    _launch_worker(std::move(fn), std::move(on_success), {}, false);
    return true;
}

// Tests the slot rather than isRunning: a task that has ended still holds the slot until its
// finished notice is handled, and an action that comes in between waits for that.
void MainWindow::_when_idle(std::function<void()> action) {
    if (!current_worker) {
        action();
        return;
    }
    when_idle_.push_back(std::move(action));
}

// worker_cancellable_ keeps its last value after a task ends, so it counts only together with a
// running thread.
bool MainWindow::_reading() const {
    return current_worker && current_worker->isRunning() && !worker_cancellable_;
}

void MainWindow::_launch_worker(WorkerThread::Task fn,
                                std::function<void(const QVariant&)> on_success,
                                const TaskStatus& status, bool cancellable) {
    auto worker = std::make_unique<WorkerThread>(std::move(fn));
    connect(worker.get(), &WorkerThread::progress, this, &MainWindow::_show_task_progress);
    // Connected first, so that the busy state has ended before a result's box is shown.
    connect(worker.get(), &WorkerThread::success, this, [this] { _set_busy(false); });
    connect(worker.get(), &WorkerThread::error, this, [this] { _set_busy(false); });
    connect(worker.get(), &WorkerThread::cancelled, this, [this] {
        _set_busy(false);
        _set_status(QStringLiteral("Abgebrochen."));
    });
    connect(worker.get(), &WorkerThread::error, this,
            [this, failed = status.failed](const QString& report) {
                _on_worker_error(report, failed);
            });
    if (on_success) {
        connect(worker.get(), &WorkerThread::success, this, std::move(on_success));
    }
    // Each launch gets its own number. Example: task 1 has ended but its notice is still queued
    // when _start_worker empties the slot and launches task 2. The late notice carries 1, the
    // member holds 2, so it returns and task 2 keeps its slot.
    const quint64 generation = ++worker_generation_;
    connect(worker.get(), &QThread::finished, this, [this, generation] {
        // Only the task in the slot may clear it, not an older one whose notice came late.
        if (generation != worker_generation_) {
            return;
        }
        // The slot must be empty before what follows: closeEvent then accepts the close() below,
        // and waiting actions can start a task of their own.
        _clear_current_worker();
        _set_busy(false);
        if (close_after_task_) {
            queued_reads_.clear(); // they would only fill a window that is going
            when_idle_.clear();
            close();
            return;
        }
        // Actions that waited for the slot run first; one of them may start a task, behind
        // which the queued reads then wait.
        for (std::function<void()>& action : std::exchange(when_idle_, {})) {
            action();
        }
        if (!current_worker && !queued_reads_.empty()) {
            QueuedRead next = std::move(queued_reads_.front());
            queued_reads_.pop_front();
            _launch_worker(std::move(next.fn), std::move(next.on_success), {}, false);
        }
    });
    current_worker = std::move(worker);
    progress_channel_->attach(current_worker.get());
    // Before the thread runs, so that its first progress text follows the start text.
    if (!status.started.isEmpty()) {
        _set_status(status.started);
    }
    // Set before _set_busy, which reads it to decide whether the cancel button is shown.
    worker_cancellable_ = cancellable;
    _set_busy(true);
    current_worker->start();
}

// The range 0 to 0 makes the bar a busy indicator until a progress text brings a count. The button
// is enabled again here because _cancel_task disables it for the rest of its task.
void MainWindow::_set_busy(bool busy) {
    if (busy) {
        task_progress->setRange(0, 0);
        btn_cancel_task->setEnabled(true);
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
    task_progress->setVisible(busy);
    btn_cancel_task->setVisible(busy && worker_cancellable_);
}

void MainWindow::_show_task_progress(const QString& text) {
    _set_status(text);
    // "Ehrenurkunden 375/392…": a count the service knows makes the bar show how far it is.
    static const QRegularExpression count(QStringLiteral("(\\d+)/(\\d+)\\D*$"));
    // The pattern allows no digit after the count, so "Seite 2/5, Datei 3/9" yields 3 of 9.
    // "Ehrenurkunden 375/392…" gives a range up to 392 and the value 375; a value above the total
    // is capped at it. No count, a total of 0 or one too large for int leaves the bar busy.
    const QRegularExpressionMatch match = count.match(text);
    const int total = match.hasMatch() ? match.captured(2).toInt() : 0;
    if (total > 0) {
        task_progress->setRange(0, total);
        task_progress->setValue(qMin(match.captured(1).toInt(), total));
    } else {
        task_progress->setRange(0, 0);
    }
}

// Only asks the task to stop; the slot stays taken until the thread has finished. When
// request_cancel refuses and no files are being written, the status line stays as it is.
void MainWindow::_cancel_task() {
    if (!current_worker || !current_worker->isRunning() || !worker_cancellable_) {
        return;
    }
    btn_cancel_task->setEnabled(false);
    if (current_worker->request_cancel()) {
        _set_status(QStringLiteral("Wird abgebrochen…"));
    } else if (current_worker->writes_files()) {
        _set_status(QStringLiteral("Die Dateien werden bereits geschrieben – der Vorgang wird "
                                   "noch zu Ende geführt."));
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!current_worker || !current_worker->isRunning()) {
        event->accept();
        return;
    }
    if (!worker_cancellable_) {
        // A read writes nothing and ends soon: the window closes when it has.
        close_after_task_ = true;
        _set_status(QStringLiteral("Das Fenster schließt, sobald das Lesen beendet ist."));
        event->ignore();
        return;
    }
    const bool cancel = _ask_choice(
        QStringLiteral("Vorgang läuft"),
        QStringLiteral("Es läuft noch ein Vorgang. Abbrechen und schließen, oder warten?"),
        QStringLiteral("Abbrechen und schließen"), QStringLiteral("Warten"));
    // The task may have ended while the question was open.
    if (!current_worker || !current_worker->isRunning()) {
        event->accept();
        return;
    }
    if (cancel) {
        _cancel_task();
    }
    // Set for both answers: "Warten" also closes the window, once the task has ended by itself.
    // The finished handler then calls close() again.
    close_after_task_ = true;
    event->ignore();
}

void MainWindow::_clear_current_worker() {
    // The channel was given a raw pointer to the worker, so it is detached before the worker is
    // destroyed. Calling this with an empty slot is harmless.
    progress_channel_->detach();
    if (current_worker) {
        // finished is emitted just before the thread ends; wait for that last moment.
        current_worker->wait();
        current_worker.reset();
    }
}

// The callback holds its own share of the channel and not the window, so a copy kept by a task
// never points to a destroyed channel.
services::ProgressFn MainWindow::_progress_callback() const {
    return [channel = progress_channel_](const QString& text) { channel->send(text); };
}

// The status line and the log come before the box, which blocks until it is answered. Without a
// log path the box shows the hint alone.
void MainWindow::_on_worker_error(const QString& report, const QString& failed_status) {
    if (!failed_status.isEmpty()) {
        _set_status(failed_status);
    }
    const QString log_path = write_error_log(report);
    QString hint = failure_hint(report);
    if (!log_path.isEmpty()) {
        hint += QStringLiteral("\n\nDetails stehen in: ") + log_path;
    }
    _show_message(QMessageBox::Critical, QStringLiteral("Fehler"), hint);
}

void MainWindow::_offer_to_open_file(const QString& title, const QString& message,
                                     const QString& path, const QString& open_label) {
    if (!_ask_to_open(title, message, open_label)) {
        return;
    }
    const QString shown = QDir::toNativeSeparators(path);
    // Looked up only after the answer, so a file removed while the box was open is reported as
    // missing.
    const QFileInfo info(path);
    if (!info.exists()) {
        _show_message(QMessageBox::Warning, QStringLiteral("Datei fehlt"),
                      QStringLiteral("Die Datei wurde nicht gefunden:\n") + shown);
        return;
    }
    // canonicalFilePath resolves symbolic links but is empty when the file does not exist; the
    // absolute path then stands in. Messages keep the path the caller gave.
    const QString target =
        info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    if (!_open_with_desktop(target)) {
        _show_message(QMessageBox::Warning, QStringLiteral("Öffnen fehlgeschlagen"),
                      QStringLiteral("Die Datei konnte nicht geöffnet werden:\n") + shown);
    }
}

} // namespace fxl::app
