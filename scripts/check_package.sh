#!/usr/bin/env bash
# Checks a built Debian package without installing it: unpacks it into a scratch folder, checks
# its files and dependencies, runs the unpacked fxl-cli on the examples, and starts the unpacked
# window offscreen until it has found every resource file in its share folder (seen through
# strace), then ends it.
#
#   scripts/check_package.sh fxl-auswertung_<version>_<arch>.deb
set -euo pipefail
deb=$(realpath "$1")
examples=$(cd "$(dirname "$0")/../examples" && pwd)

scratch=$(mktemp -d)
app_pid=
cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "Paketprüfung fehlgeschlagen: $*" >&2
    exit 1
}

root=$scratch/root
dpkg-deb -x "$deb" "$root"
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
*libqt6widgets6*) ;;
*) fail "Die Abhängigkeiten nennen Qt nicht (dpkg-shlibdeps?): $depends" ;;
esac
# Qt's own texts (file dialogs, standard buttons) come in German from Qt's translations.
recommends=$(dpkg-deb -f "$deb" Recommends)
case ", $recommends," in
*", qt6-translations-l10n,"*) ;;
*) fail "Die Empfehlungen nennen qt6-translations-l10n nicht: $recommends" ;;
esac

for file in usr/bin/fxl-auswertung usr/bin/fxl-cli usr/share/applications/fxl-auswertung.desktop \
    usr/share/doc/fxl-auswertung/README.md; do
    [ -f "$root/$file" ] || fail "$file fehlt im Paket."
done
compgen -G "$root/usr/share/icons/hicolor/*/apps/fxl-auswertung.png" >/dev/null ||
    fail "Das Menü-Symbol fehlt im Paket."
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/fxl-auswertung.desktop"
fi

# Neither program may need anything outside the package but its dependencies; each run gets
# an empty home folder.
export HOME=$scratch/home LANG=C.UTF-8 LC_ALL=C.UTF-8
mkdir -p "$HOME"
version=$(dpkg-deb -f "$deb" Version)
[ "$("$root/usr/bin/fxl-cli" --version)" = "fxl-cli $version" ] || fail "fxl-cli --version"
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/fxl-auswertung" --version)" = \
    "fxl-auswertung $version" ] || fail "fxl-auswertung --version"

"$root/usr/bin/fxl-cli" evaluate --csv --compact-pdf --out "$scratch/out/auswertung.xlsx" \
    "$examples"/*.csv >"$scratch/cli.out" 2>"$scratch/cli.err" ||
    fail "fxl-cli evaluate: $(cat "$scratch/cli.err")"
for file in auswertung.xlsx auswertung.csv auswertung_kompakt.pdf; do
    [ -s "$scratch/out/$file" ] || fail "fxl-cli evaluate hat $file nicht geschrieben."
done

# The window: the resource files it looks up at start (the program icon, the start picture and
# the style sheet's icons) must be found in the package's share folder, and no resource may be
# taken from anywhere else (a build folder, the source tree).
share=$root/usr/share/fxl-auswertung
mapfile -t resources < <(cd "$share" && find . -type f -printf '%P\n' | sort)
[ ${#resources[@]} -gt 0 ] || fail "Das Paket enthält keine Ressourcendateien."
expected=()
for name in fxl_icon.ico assets/hero_dashboard_full.png assets/ui_checkbox_x.svg \
    assets/ui_spin_up.svg assets/ui_spin_down.svg; do
    [ -f "$share/$name" ] && expected+=("$name")
done
# Some containers forbid tracing; there the window is only started and must stay up.
if ! strace -f -qq -o /dev/null true >/dev/null 2>&1; then
    QT_QPA_PLATFORM=offscreen "$root/usr/bin/fxl-auswertung" >"$scratch/app.out" 2>&1 &
    app_pid=$!
    sleep 2
    kill -0 "$app_pid" 2>/dev/null ||
        fail "Das entpackte Fenster hat sich sofort beendet ($(tail -3 "$scratch/app.out"))."
    echo "Paket in Ordnung: $(basename "$deb") (strace nicht verfügbar: nur der Start des Fensters geprüft)"
    exit 0
fi
log=$scratch/strace.log
# Only successful calls are logged (-z): a path in the log is a file the program found.
QT_QPA_PLATFORM=offscreen strace -f -z -qq -e trace=%file -o "$log" \
    sh -c 'echo $$ >"$1"; exec "$2"' sh "$scratch/app.pid" "$root/usr/bin/fxl-auswertung" \
    >"$scratch/app.out" 2>&1 &
strace_pid=$!
# The files found under one resource name, with "bin/../share" written out.
found_as() {
    grep -oF "/$1\"" "$log" >/dev/null 2>&1 || return 0
    grep -o "\"[^\"]*/$1\"" "$log" | tr -d '"' | sort -u | while read -r path; do
        realpath -m -s "$path"
    done | sort -u
}
missing=("${expected[@]}")
for _ in $(seq 1 300); do
    [ -z "$app_pid" ] && [ -s "$scratch/app.pid" ] && app_pid=$(cat "$scratch/app.pid")
    still=()
    for name in "${missing[@]}"; do
        found_as "$name" | grep -qxF "$share/$name" || still+=("$name")
    done
    missing=("${still[@]}")
    [ ${#missing[@]} -eq 0 ] && break
    kill -0 "$strace_pid" 2>/dev/null || break
    sleep 0.1
done
sleep 1 # the first paint, which loads the pictures
[ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
wait "$strace_pid" 2>/dev/null || true
app_pid=
[ ${#missing[@]} -eq 0 ] ||
    fail "Das Fenster hat diese Ressourcen nicht gefunden: ${missing[*]} ($(tail -3 "$scratch/app.out"))"
for name in "${resources[@]}"; do
    elsewhere=$(found_as "$name" | grep -vxF "$share/$name" || true)
    [ -z "$elsewhere" ] || fail "Das Fenster hat $name außerhalb des Pakets gelesen: $elsewhere"
done
echo "Paket in Ordnung: $(basename "$deb") (das Fenster fand ${expected[*]} im Paket)"
