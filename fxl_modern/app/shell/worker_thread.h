#pragma once

#include "fxl_modern/services/cancellation.h"
#include "fxl_modern/services/evaluation_types.h"

#include <QMutex>
#include <QThread>
#include <QVariant>
#include <functional>
#include <memory>

Q_DECLARE_METATYPE(fxl::services::EvaluationResult)

namespace fxl::app {

// Runs one callable on its own thread and reports back through queued signals: any number of
// `progress` texts, then exactly one of `success` (the callable's result), `error` (the
// failure report) or `cancelled`, then QThread::finished.
class WorkerThread final : public QThread {
    Q_OBJECT

public:
    using Task = std::function<QVariant()>;

    explicit WorkerThread(Task task, QObject* parent = nullptr);
    ~WorkerThread() override;

    // Asks the task to stop at its next progress point. False when it already writes its files
    // (it then finishes) or was asked before.
    bool request_cancel() { return cancel_.request(); }
    bool writes_files() const { return cancel_.writing(); }

signals:
    void progress(const QString& text);
    void success(const QVariant& result);
    void error(const QString& report);
    // The task stopped at a progress point after request_cancel(), before writing anything.
    void cancelled();

protected:
    void run() override;

private:
    Task task_;
    services::CancelToken cancel_;
};

// The failure report of the exception currently being handled: location lines, then
// "KindName: message", then further lines of a multi-line message.
QString failure_report_for_current_exception(const QString& location);

// The part of a failure report the user reads: the message of the last line of the form
// "SomethingError: message" (or "...Exception: "), with the lines after it; else the last
// non-empty line; "Unbekannter Fehler" for an empty report.
QString failure_hint(const QString& report);

// Carries progress texts from a background task to the task in the window's current-task
// slot. Shared by every progress callback the window hands out, so a callback never touches a
// task that has been released: texts sent while no task is attached are dropped.
class ProgressChannel final {
public:
    void attach(WorkerThread* worker);
    void detach();
    void send(const QString& text);

private:
    QMutex mutex_;
    WorkerThread* worker_ = nullptr;
};

} // namespace fxl::app
