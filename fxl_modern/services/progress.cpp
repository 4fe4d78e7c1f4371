#include "fxl_modern/services/progress.h"

#include "fxl_modern/services/cancellation.h"

namespace fxl::services {

void _p(const QString& message, const ProgressFn& progress) {
    // Every progress point is also where a cancelled task stops.
    cancel_point();
    if (!progress) {
        return;
    }
    try {
        progress(message);
    } catch (...) {
        // progress reporting must never break the service
    }
}

} // namespace fxl::services
