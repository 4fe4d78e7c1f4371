#pragma once

namespace fxl::cli {

// Runs fxl-cli: evaluate, qr or certificates. Returns 0 on success, 1 when the work fails
// (a German message on standard error), 2 for a usage error.
int run(int argc, char** argv);

} // namespace fxl::cli
