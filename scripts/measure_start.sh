#!/usr/bin/env bash
# Measures how long the window takes from launch until its first frame is painted, under a
# real X server (xvfb-run), with the start picture and the style sheet in place. Prints one
# line per run; pass the number of runs (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

runs=${1:-10}
fxl_install_missing "${FXL_BUILD_PACKAGES[@]}" "${FXL_TEST_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DFXL_BUILD_TESTS=ON >/dev/null
cmake --build build --parallel 6 --target fxl-measure-start
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    for i in $(seq "$1"); do
        HOME="$2" QT_QPA_PLATFORM=xcb build/bin/fxl-measure-start "$(date +%s%N)"
    done' _ "$runs" "$home"
