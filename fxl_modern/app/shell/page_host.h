#pragma once

#include "fxl_modern/app/shell/message_hooks.h"
#include "fxl_modern/app/shell/worker_thread.h"
#include "fxl_modern/services/progress.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace fxl::app {

// What the status line says of a background task: `started` once it runs (a refused start
// writes nothing, so the line keeps telling what really runs), `failed` when it fails. An empty
// text leaves the status line as it is.
struct TaskStatus {
    QString started;
    QString failed;
};

// What the window gives its pages: the status line, the one background task, the offer to open
// a written file, and the message hooks through which a page and its dialogs reach the teacher.
// Pages know nothing else of the window, and nothing of each other.
class PageHost : public MessageHooks {
public:
    // Replaces the text of the status line.
    virtual void _set_status(const QString& text) = 0;
    // Starts `fn` as the one background task; refused with a notice while another one runs.
    // `on_success` receives the task's result on the window thread. False when refused.
    virtual bool _start_worker(WorkerThread::Task fn,
                               std::function<void(const QVariant&)> on_success = nullptr,
                               const TaskStatus& status = {}) = 0;
    // Starts `fn`, a read of whole files that writes nothing, as the one background task. A
    // read the window starts on its own (`queued`) waits for the task that runs instead of
    // being refused; one the teacher asks for is refused like any task. A read is not offered
    // for cancelling: nothing changes until its result arrives. False when refused.
    virtual bool _start_read(WorkerThread::Task fn, std::function<void(const QVariant&)> on_success,
                             bool queued) = 0;
    // True while the task that runs is a read.
    virtual bool _reading() const = 0;
    // Runs `action` on the window thread once no task holds the slot: at once when none runs,
    // else right after the running task has ended.
    virtual void _when_idle(std::function<void()> action) = 0;
    // A progress callback for a service: its texts reach the status line while a task runs.
    virtual services::ProgressFn _progress_callback() const = 0;
    // Offers to open a file an export wrote.
    virtual void _offer_to_open_file(const QString& title, const QString& message,
                                     const QString& path,
                                     const QString& open_label = QStringLiteral("Öffnen")) = 0;
};

} // namespace fxl::app
