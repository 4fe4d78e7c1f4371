#!/usr/bin/env bash
# Installs what is missing (including the test-only packages), builds everything and runs
# every test. Exits non-zero when a test fails.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

fxl_install_missing "${FXL_BUILD_PACKAGES[@]}" "${FXL_TEST_PACKAGES[@]}"
fxl_configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFXL_BUILD_TESTS=ON -DFXL_WERROR=ON \
    ${FXL_SANITIZE:+-DFXL_SANITIZE=ON}
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" "$@"
