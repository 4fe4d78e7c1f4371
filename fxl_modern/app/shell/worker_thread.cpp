/*
 * Runs a task off the window thread and turns whatever ends it into a signal. WorkerThread::run
 * calls the task under a cancel scope; a caught exception becomes a report of several lines, from
 * which failure_hint later cuts the sentence for the user. ProgressChannel keeps the pointer to
 * the current worker behind a mutex, so attaching, detaching and sending cannot overlap.
 */
#include "fxl_modern/app/shell/worker_thread.h"

#include "fxl_modern/core/errors.h"

#include <QMutexLocker>
#include <exception>
#include <new>

namespace fxl::app {

QString failure_report_for_current_exception(const QString& location) {
    QString kind;
    QString message;
    try {
        // Rethrows the exception being handled so that its type picks a branch; the function must
        // therefore be called from inside a catch block, as a bare throw elsewhere terminates the
        // program.
        throw;
    } catch (const core::FxlError& e) {
        kind = QString::fromLatin1(e.kind());
        message = e.message();
    } catch (const std::bad_alloc& e) {
        kind = QString::fromLatin1(core::error_kind(e));
        message = QStringLiteral("Der Arbeitsspeicher reicht für diesen Vorgang nicht aus. Bitte "
                                 "andere Programme schließen und es noch einmal versuchen.");
    } catch (const std::exception& e) {
        // Not one of ours: the user reads a German sentence, the technical text stays for help.
        kind = QString::fromLatin1(core::error_kind(e));
        message = QStringLiteral("Im Hintergrundvorgang ist ein unerwarteter Fehler aufgetreten "
                                 "(%1).")
                      .arg(QString::fromUtf8(e.what()));
    } catch (...) {
        kind = QStringLiteral("UnknownError");
        message = QStringLiteral("Unbekannter Fehler im Hintergrundvorgang.");
    }
    return QStringLiteral("Hintergrundvorgang fehlgeschlagen\n  in %1\n%2: %3")
        .arg(location, kind, message);
}

QString failure_hint(const QString& report) {
    QStringList lines;
    for (const QString& line : report.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty()) {
            lines.push_back(trimmed);
        }
    }
    if (lines.isEmpty()) {
        return QStringLiteral("Unbekannter Fehler");
    }
    const QString separator = QStringLiteral(": ");
    // Searched from the bottom, so the last matching line wins, and cut at its first ": ". With
    // the lines "in run", "ValueError: Spalte: A" and "Bitte prüfen", the hint is "Spalte: A"
    // followed by "Bitte prüfen".
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const qsizetype pos = lines[i].indexOf(separator);
        if (pos < 0) {
            continue;
        }
        const QString head = lines[i].left(pos);
        if (!head.endsWith(QLatin1String("Error")) && !head.endsWith(QLatin1String("Exception"))) {
            continue;
        }
        QStringList hint{lines[i].mid(pos + separator.size())};
        hint += lines.mid(i + 1);
        return hint.join(QLatin1Char('\n'));
    }
    return lines.last();
}

WorkerThread::WorkerThread(Task task, QObject* parent)
    : QThread(parent)
    , task_(std::move(task)) {}

WorkerThread::~WorkerThread() {
    // run() uses task_ and cancel_, so they must outlive it. Nothing is cancelled here:
    // destruction blocks until the task ends.
    wait();
}

void WorkerThread::run() {
    QVariant result;
    try {
        if (!task_) {
            throw core::FxlError(QStringLiteral("Kein Vorgang zum Ausführen angegeben."));
        }
        const services::CancelScope scope(&cancel_);
        result = task_();
    } catch (const services::TaskCancelled&) {
        emit cancelled();
        return;
    } catch (...) {
        QString report;
        // Building the report allocates and may throw again when memory is short; an exception
        // leaving run() would end the program.
        try {
            report = failure_report_for_current_exception(QStringLiteral("WorkerThread::run"));
        } catch (...) {
            report = QStringLiteral("MemoryError: Der Fehlerbericht konnte nicht erstellt werden.");
        }
        emit error(report);
        return;
    }
    // Outside the try, so nothing thrown during this emit can add an error signal.
    emit success(result);
}

void ProgressChannel::attach(WorkerThread* worker) {
    QMutexLocker lock(&mutex_);
    worker_ = worker;
}

void ProgressChannel::detach() {
    QMutexLocker lock(&mutex_);
    worker_ = nullptr;
}

void ProgressChannel::send(const QString& text) {
    // The lock keeps the task alive while its signal is queued: the window detaches (under the
    // same lock) before it releases the task.
    QMutexLocker lock(&mutex_);
    if (WorkerThread* worker = worker_) {
        emit worker->progress(text);
    }
}

} // namespace fxl::app
