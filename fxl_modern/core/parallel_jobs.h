#pragma once

#include <cstddef>
#include <functional>

namespace fxl::core {

// How many threads run_jobs uses for `count` jobs: one per core the process may run on (as
// the system's affinity allows), never more than there are jobs, at least one.
int job_workers(size_t count);

// Runs job(0, w), …, job(count - 1, w) on job_workers(count) threads, the calling thread one
// of them, and returns when all are done. `w` is the index of the thread that runs the job
// (below job_workers(count)), for state each thread keeps for itself. The first exception a
// job throws is rethrown here once all threads have stopped; jobs not begun by then are left.
void run_jobs(size_t count, const std::function<void(size_t job, int worker)>& job);

} // namespace fxl::core
