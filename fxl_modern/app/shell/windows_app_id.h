#pragma once

namespace fxl::app {

// Gives the process its own application id on Windows, so the taskbar shows our icon and
// groups our windows. Failures are ignored; other systems do nothing.
void apply_windows_app_id();

} // namespace fxl::app
