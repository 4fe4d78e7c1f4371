#pragma once

namespace fxl::app {

// Starts the desktop program: creates the application and the main window and runs the
// event loop until the window is closed. Returns the exit status.
int run(int argc, char** argv);

} // namespace fxl::app
