#!/usr/bin/env bash
# Builds the program and writes one screenshot per page into docs/screenshots/ (for the
# README), taken offscreen on the example data in examples/.
#
#   scripts/screenshots.sh                  the README pictures at the first window size
#   scripts/screenshots.sh <dir> [options]  elsewhere; options: --size 1300x840, --dialogs
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

out=${1:-docs/screenshots}
shift || true
fxl_install_missing "${FXL_BUILD_PACKAGES[@]}" "${FXL_TEST_PACKAGES[@]}"
cmake -S . -B build -G Ninja -DFXL_BUILD_TESTS=ON >/dev/null
cmake --build build --parallel 6 --target fxl-screenshots
# A throw-away home folder with a readable name, since its paths show in the pictures: the
# examples sit in its Downloads, the outputs go to its Documents, nothing of the user's is
# read or written.
home=${TMPDIR:-/tmp}/fxl-beispiel
rm -rf "$home"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/Documents" "$home/Downloads"
cp examples/*.csv examples/schuelerlisten/*.csv "$home/Downloads/"
mkdir -p "$home/Downloads/schuelerlisten"
mv "$home/Downloads/schuelerliste_"*.csv "$home/Downloads/schuelerlisten/"
HOME=$home LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen build/bin/fxl-screenshots "$out" \
    --examples "$home/Downloads" "$@"
