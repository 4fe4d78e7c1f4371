/*
 * Hands the process arguments to fxl::cli::run and returns its exit status.
 */
#include "fxl_modern/cli/cli.h"

int main(int argc, char** argv) {
    return fxl::cli::run(argc, argv);
}
