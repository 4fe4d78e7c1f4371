#pragma once

namespace fxl::app {

// Starts the desktop program (or, asked for --version, only prints it): sets the Windows
// application identity, creates the application and the main window and runs the event loop until
// the window is closed. Returns the exit status of the event loop.
int run(int argc, char** argv);

} // namespace fxl::app
