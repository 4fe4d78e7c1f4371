#!/usr/bin/env bash
# Builds the libFuzzer harnesses of tests/fuzz with clang in build-fuzz/ and runs every harness
# for SECONDS (default 60), all at the same time, each in one process of its own.
#   scripts/fuzz.sh [SECONDS]
#   FXL_FUZZ_HARNESSES="xlsx_reader xlsx_round_trip" scripts/fuzz.sh [SECONDS]   # only those
# The corpus grows in build-fuzz/corpus/<harness>/ from run to run; inputs that break a harness
# land in build-fuzz/findings/<harness>/, the log of each run in build-fuzz/logs/. Exits
# non-zero when any harness found something. Reproduce a finding with
#   build-fuzz/bin/fuzz_<harness> build-fuzz/findings/<harness>/<file>
# and add it, made small, to the normal suite as a regression fixture.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

seconds=${1:-60}
case "$seconds" in
'' | *[!0-9]*)
    echo "Aufruf: scripts/fuzz.sh [SEKUNDEN]" >&2
    exit 2
    ;;
esac

fxl_install_missing "${FXL_BUILD_PACKAGES[@]}" "${FXL_FUZZ_PACKAGES[@]}"

dir=${FXL_FUZZ_BUILD_DIR:-build-fuzz}
fxl_configure_and_build "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
    -DFXL_BUILD_TESTS=OFF -DFXL_FUZZ=ON
fxl_sanitizer_environment

read -r -a harnesses <<<"${FXL_FUZZ_HARNESSES:-csv_reader student_intake xlsx_reader xlsx_round_trip xls_reader table_stream certificate_source}"
declare -A dictionary=(
    [csv_reader]=csv [student_intake]=csv [xlsx_reader]=xlsx [certificate_source]=csv
    [table_stream]=table_stream
)

rm -rf "$dir/seeds" "$dir/logs"
mkdir -p "$dir/logs"
"$dir/bin/fuzz_seeds" "$dir/seeds"

# inputs live in a folder of their own, in memory where the system offers one
work=$(mktemp -d "${FXL_FUZZ_TMP:-$( [ -d /dev/shm ] && echo /dev/shm || echo /tmp )}/fxl_fuzz_XXXXXX")
trap 'rm -rf "$work"' EXIT

pids=()
for h in "${harnesses[@]}"; do
    mkdir -p "$dir/corpus/$h" "$dir/findings/$h" "$work/$h"
    options=(-max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -max_len=65536
        -print_final_stats=1 -artifact_prefix="$dir/findings/$h/")
    if [ -n "${dictionary[$h]:-}" ]; then
        options+=(-dict="tests/fuzz/${dictionary[$h]}.dict")
    fi
    TMPDIR="$work/$h" "$dir/bin/fuzz_$h" "${options[@]}" "$dir/corpus/$h" "$dir/seeds/$h" \
        >"$dir/logs/$h.log" 2>&1 &
    pids+=($!)
done

status=0
for i in "${!harnesses[@]}"; do
    wait "${pids[$i]}" || true
done
printf '%-20s %14s %10s %9s\n' Harness Ausführungen "pro s" Funde
for h in "${harnesses[@]}"; do
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/logs/$h.log" | tail -1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$dir/logs/$h.log" | tail -1)
    found=$(find "$dir/findings/$h" -type f | wc -l)
    printf '%-20s %14s %10s %9s\n' "$h" "${runs:-?}" "${rate:-?}" "$found"
    if [ "$found" -ne 0 ] || [ -z "$runs" ]; then
        status=1
    fi
done
if [ "$status" -ne 0 ]; then
    echo "Funde oder abgebrochene Läufe: siehe $dir/findings/ und $dir/logs/." >&2
fi
exit $status
