#include "fxl_modern/core/parallel_jobs.h"

#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <exception>
#include <latch>
#include <memory>
#include <mutex>

namespace fxl::core {

namespace {

// What the threads of one run share. Helpers hold it until they return, so that one that
// starts late still finds it after the caller has gone.
struct Run {
    Run(size_t count, int helpers, const std::function<void(size_t, int)>& job)
        : count(count)
        , job(job)
        , helpers_done(helpers) {}

    // Each thread takes the next job not yet taken, so long and short jobs even out.
    void work(int worker) {
        try {
            for (size_t j; !failed && (j = next++) < count;) {
                job(j, worker);
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!failure) {
                failure = std::current_exception();
            }
            failed = true;
        }
    }

    const size_t count;
    const std::function<void(size_t, int)>& job;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::exception_ptr failure;
    std::latch helpers_done;
};

} // namespace

int job_workers(size_t count) {
    const auto cores = static_cast<size_t>(std::max(1, QThread::idealThreadCount()));
    return static_cast<int>(std::max<size_t>(1, std::min(cores, count)));
}

void run_jobs(size_t count, const std::function<void(size_t job, int worker)>& job) {
    // The shared pool keeps its threads between runs (starting threads costs milliseconds). A
    // job of a run that itself runs jobs does them on its own thread: waiting there for helpers
    // could hold every thread of the pool.
    QThreadPool* pool = QThreadPool::globalInstance();
    const int workers = pool->contains(QThread::currentThread()) ? 1 : job_workers(count);
    const auto run = std::make_shared<Run>(count, workers - 1, job);
    for (int w = 1; w < workers; ++w) {
        pool->start([run, w] {
            run->work(w);
            run->helpers_done.count_down();
        });
    }
    run->work(0);
    run->helpers_done.wait();
    if (run->failure) {
        std::rethrow_exception(run->failure);
    }
}

} // namespace fxl::core
