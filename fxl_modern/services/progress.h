#pragma once

#include <QString>
#include <functional>

namespace fxl::services {

// Receives one German progress text ("Lese CSV-Dateien…").
using ProgressFn = std::function<void(const QString&)>;

// Calls the callback if there is one; its failures never reach the service. Throws
// TaskCancelled when the task running on this thread was cancelled (cancellation.h).
void _p(const QString& message, const ProgressFn& progress);

} // namespace fxl::services
