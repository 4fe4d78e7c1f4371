#!/usr/bin/env bash
# Installs what is missing (including the test-only packages), builds everything and runs
# every test. Exits non-zero when a test fails.
#   FXL_SANITIZE=1   build with AddressSanitizer and UndefinedBehaviorSanitizer
#   FXL_BUILD_DIR=…  build folder (default: build), so that a sanitizer build keeps its own
#   FXL_JOBS=N       build jobs (default: one per processor)
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

build_dir=${FXL_BUILD_DIR:-build}
sanitize=OFF
if [ -n "${FXL_SANITIZE:-}" ] && [ "${FXL_SANITIZE}" != 0 ]; then
    sanitize=ON
    fxl_sanitizer_environment
fi

fxl_install_missing "${FXL_BUILD_PACKAGES[@]}" "${FXL_TEST_PACKAGES[@]}"
fxl_configure_and_build "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFXL_BUILD_TESTS=ON \
    -DFXL_WERROR=ON -DFXL_SANITIZE=$sanitize
cd "$build_dir"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@"
