#include "fxl_modern/core/open_files.h"

#include <QtGlobal>
#include <mutex>

#ifdef Q_OS_WIN
#include <cstdio>
#else
#include <sys/resource.h>
#endif

namespace fxl::core {

namespace {

// Files a program keeps open besides the ones a writer asks for.
constexpr long kReserve = 128;

long current_limit() {
#ifdef Q_OS_WIN
    return _getmaxstdio();
#else
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 0;
    }
    return limit.rlim_cur == RLIM_INFINITY ? 1L << 20 : static_cast<long>(limit.rlim_cur);
#endif
}

} // namespace

void raise_open_file_limit() {
    static std::once_flag once;
    std::call_once(once, [] {
#ifdef Q_OS_WIN
        // 8192 is the most the C runtime allows
        _setmaxstdio(8192);
#else
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) {
            return;
        }
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) != 0 && limit.rlim_max == RLIM_INFINITY) {
            // macOS refuses an unlimited soft limit; its kernel allows 10,240 per process
            raised.rlim_cur = 10240;
            setrlimit(RLIMIT_NOFILE, &raised);
        }
#endif
    });
}

long open_file_budget() {
    const long budget = current_limit() - kReserve;
    return budget > 0 ? budget : 0;
}

} // namespace fxl::core
