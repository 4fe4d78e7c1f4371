/*
 * Starts the application and returns its result as the exit code.
 */
#include "fxl_modern/app/shell/application.h"

int main(int argc, char** argv) {
    return fxl::app::run(argc, argv);
}
