#include "fxl_modern/app/shell/version_option.h"

#include "fxl_modern/version.h"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fxl::app {

bool print_version_if_asked(int argc, char** argv) {
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        asked = asked || std::strcmp(argv[i], "--version") == 0;
    }
    if (!asked) {
        return false;
    }
#ifdef _WIN32
    // A window program has no console of its own: write to the one it was started from.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE* console = nullptr;
        (void)freopen_s(&console, "CONOUT$", "w", stdout);
    }
#endif
    std::printf("fxl-auswertung %s\n", kVersion);
    std::fflush(stdout);
    return true;
}

} // namespace fxl::app
