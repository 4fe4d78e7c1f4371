#pragma once

#include <atomic>

namespace fxl::services {

// Thrown at a progress point of a task the teacher cancelled. On purpose not a std::exception:
// the places that turn a failure into a German message ("catch (const std::exception&)") let
// it pass, so a cancel never shows as an error.
struct TaskCancelled {};

// The cancel request of one background task. Once the task has begun to write its files it
// can no longer be cancelled: it finishes, so that a cancel never leaves half of a set of
// outputs behind.
class CancelToken {
public:
    // Asks the task to stop at its next progress point. False when it already writes its
    // files (it then finishes) or was asked before.
    bool request();
    bool requested() const;
    bool writing() const;

    // Throws TaskCancelled when a cancel was requested and nothing was written yet.
    void check() const;
    // Before the first file is written: throws TaskCancelled when a cancel came first, else no
    // later request stops the task.
    void begin_writing();

private:
    enum State { Running, CancelRequested, Writing };
    std::atomic<int> state_{Running};
};

// Installs a token (or none) for the work run on the calling thread, for as long as it lives.
// The services see it at their progress points and before each file they write; a thread
// without one (the command line) is never cancelled. A service that draws on threads of its
// own hands them the token of its caller, so that they stop too.
class CancelScope {
public:
    explicit CancelScope(CancelToken* token);
    ~CancelScope();
    CancelScope(const CancelScope&) = delete;
    CancelScope& operator=(const CancelScope&) = delete;

private:
    CancelToken* previous_;
};

// The token installed on the calling thread, or null.
CancelToken* current_cancel_token();

// The calling thread's token checked: a progress point (throws TaskCancelled when cancelled).
void cancel_point();
// The calling thread's token told that a file is about to be written (throws TaskCancelled
// when the task was cancelled before).
void writing_point();

} // namespace fxl::services
