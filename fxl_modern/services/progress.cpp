#include "fxl_modern/services/progress.h"

namespace fxl::services {

void _p(const QString& message, const ProgressFn& progress) {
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
