#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

fxl_install_missing "${FXL_BUILD_PACKAGES[@]}"
fxl_configure_and_build build -DCMAKE_BUILD_TYPE=Release -DFXL_BUILD_TESTS=OFF

if [ "$(uname -s)" = "Linux" ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] \
    && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "Kein Bildschirm gefunden: bitte ./run.sh auf einem Desktop starten oder ohne Bildschirm mit 'xvfb-run -a ./run.sh'." >&2
    exit 1
fi
exec build/bin/fxl-auswertung
