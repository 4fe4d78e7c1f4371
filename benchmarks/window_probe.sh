#!/usr/bin/env bash
# Prints how long the window thread is busy at most during each action a teacher takes
# (adding files, "Vorschau", the exports, the certificate page's search and import), for
# generated schools of 1,000, 10,000 and 100,000 students, driven offscreen:
#
#   benchmarks/window_probe.sh [-n "1000 10000 100000"] [BUILD_DIR]
#
# BUILD_DIR defaults to build/ (as configured by ./test.sh). A benchmark, not a test: the
# numbers depend on the machine and its load.
set -euo pipefail
cd "$(dirname "$0")/.."

sizes="1000 10000 100000"
while getopts "n:" opt; do
    case $opt in
        n) sizes=$OPTARG ;;
        *) echo "usage: $0 [-n SIZES] [BUILD_DIR]" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=${1:-build}
cmake --build "$build" --target fxl-window-probe fxl-bench-data --parallel 6 >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/fxl_probe_XXXXXX")
trap 'rm -rf "$work"' EXIT
for n in $sizes; do
    "$build/bin/fxl-bench-data" "$n" "$work" >/dev/null
done
# The program's default folders and settings stay in the scratch folder.
mkdir -p "$work/home"
HOME="$work/home" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 LC_ALL=C.UTF-8 \
    "$build/bin/fxl-window-probe" "$work" $sizes
