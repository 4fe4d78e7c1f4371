#pragma once

namespace fxl::app {

// `fxl-auswertung --version`: prints the program's name and version on standard output and
// returns true, before any window or display is needed. Returns false when not asked.
bool print_version_if_asked(int argc, char** argv);

} // namespace fxl::app
