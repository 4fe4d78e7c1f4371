#!/usr/bin/env bash
# Builds the program and writes one screenshot per page into docs/screenshots/ (for the
# README), taken offscreen on the example data in examples/, and the same pages on small and
# scaled screens, with the dialogs, and once with the keyboard focus, into build/screenshots/.
#
#   scripts/screenshots.sh                  README pictures and the others, as above
#   scripts/screenshots.sh <dir> [options]  the README pictures into <dir> with the tool's
#                                           options (--size 1300x840, --dialogs, --focus), the
#                                           others into <dir>/bildschirme/
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

out=${1:-docs/screenshots}
more=build/screenshots
if [ $# -gt 0 ]; then
    more=$1/bildschirme
fi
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
shoot() {
    local dir=$1 scale=$2
    shift 2
    rm -rf "$home/Documents" && mkdir -p "$home/Documents"
    HOME=$home LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=$scale \
        build/bin/fxl-screenshots "$dir" --examples "$home/Downloads" "$@"
}
shoot "$out" 1 "$@"
# Screens a teacher may have: laptops at 100 % and 125 %, a small projector, Full HD at 150 %,
# and the first window size at 125 % on a large screen. The window is fitted to each as at a
# real start.
shoot "$more/1366x768" 1 --screen 1366x768 --dialogs --focus
shoot "$more/1366x768_125" 1.25 --screen 1366x768 --dialogs --focus
shoot "$more/1280x720" 1 --screen 1280x720 --dialogs
shoot "$more/1920x1080_150" 1.5 --screen 1920x1080 --dialogs
shoot "$more/erste_groesse_125" 1.25 --screen 2560x1600 --focus
