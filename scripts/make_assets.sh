#!/usr/bin/env bash
# Remakes the raster resources (icons and the start page picture) from their drawing code in
# scripts/tools/make_assets.cpp. The SVG icons in assets/ are written by hand.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

fxl_install_missing "${FXL_BUILD_PACKAGES[@]}" "${FXL_TEST_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DFXL_BUILD_TESTS=ON >/dev/null
cmake --build build --parallel 6 --target fxl-make-assets
QT_QPA_PLATFORM=offscreen build/bin/fxl-make-assets "$PWD"
