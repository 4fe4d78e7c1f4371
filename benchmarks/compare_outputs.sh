#!/usr/bin/env bash
# Runs two builds of fxl-cli on the same generated inputs and compares what they wrote, as
# their readers see it (fxl-bench-compare): the evaluation workbook, its CSV and compact list,
# the QR sheets at 6 and 12 per page with class PDFs (every code decoded), and the certificates
# from one shared source. A change that should only make the program faster must pass this.
#
#   benchmarks/compare_outputs.sh OLD_FXL_CLI [NEW_FXL_CLI] [STUDENTS]
#
# NEW_FXL_CLI defaults to build/bin/fxl-cli, STUDENTS to 1000 (every code of every page is
# rendered and decoded, which takes a while for many students: about 3 minutes for 10,000).
# FXL_COMPARE names the outputs to compare, of "evaluation qr certificates" (default all three;
# FXL_COMPARE=evaluation for 100,000 students, where the QR codes would take an hour).
# FXL_BUILD_DIR names the folder of fxl-bench-data and fxl-bench-compare (default build/); a
# configured build folder brings them up to date first, a copy of its bin/ is used as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

old=${1:?usage: $0 OLD_FXL_CLI [NEW_FXL_CLI] [STUDENTS]}
new=${2:-build/bin/fxl-cli}
students=${3:-1000}
build=${FXL_BUILD_DIR:-build}
if [ -f "$build/build.ninja" ] || [ -f "$build/Makefile" ]; then
    cmake --build "$build" --target fxl-cli fxl-bench-data fxl-bench-compare --parallel 6 >/dev/null
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/fxl_compare_XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME=$work/home LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME"
"$build/bin/fxl-bench-data" "$students" "$work"
results=$work/ergebnisse_$students.csv
list=$work/schueler_$students.csv
# The certificates of both builds are drawn from the same source: the older build's evaluation.
"$old" evaluate --csv --out "$work/quelle.xlsx" "$results" >/dev/null 2>&1

parts=" ${FXL_COMPARE:-evaluation qr certificates} "
wanted() { [[ $parts == *" $1 "* ]]; }

status=0
for side in old new; do
    cli=${!side}
    out=$work/$side
    mkdir -p "$out"/{eval,eval_klasse,qr6,qr12,cert_csv,cert_xlsx}
    if wanted evaluation; then
        "$cli" evaluate --csv --compact-pdf --class-sheets --basis Klassenstufe \
            --out "$out/eval/auswertung.xlsx" "$results" >/dev/null 2>&1
        # by class, girls and boys apart: the most ranking groups
        "$cli" evaluate --csv --out "$out/eval_klasse/auswertung.xlsx" "$results" >/dev/null 2>&1
    fi
    if wanted qr; then
        "$cli" qr --out "$out/qr6/karten.pdf" "$list" >/dev/null 2>&1
        "$cli" qr --per-page 12 --split-by-class --out "$out/qr12/karten.pdf" "$list" >/dev/null 2>&1
    fi
    if wanted certificates; then
        "$cli" certificates --organizer "Grundschule am See" --test-page \
            --out "$out/cert_csv/urkunden.pdf" "$work/quelle.csv" >/dev/null 2>&1
        "$cli" certificates --offset-x 2 --offset-y -1.5 \
            --out "$out/cert_xlsx/urkunden.pdf" "$work/quelle.xlsx" >/dev/null 2>&1
    fi
done
compare() {
    echo "== $1"
    "$build/bin/fxl-bench-compare" "${@:2}" || status=1
}
if wanted evaluation; then
    compare "evaluation by Klassenstufe, class sheets" "$work/old/eval" "$work/new/eval"
    compare "evaluation by class" "$work/old/eval_klasse" "$work/new/eval_klasse"
fi
if wanted qr; then
    compare "QR sheets, 6 per page" --qr-per-page 6 "$work/old/qr6" "$work/new/qr6"
    compare "QR sheets, 12 per page, class PDFs" --qr-per-page 12 "$work/old/qr12" "$work/new/qr12"
fi
if wanted certificates; then
    compare "certificates from the CSV" "$work/old/cert_csv" "$work/new/cert_csv"
    compare "certificates from the workbook" "$work/old/cert_xlsx" "$work/new/cert_xlsx"
fi
[ $status -eq 0 ] && echo "Both builds wrote the same outputs." || echo "The outputs differ."
exit $status
