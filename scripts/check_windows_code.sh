#!/usr/bin/env bash
# Checks the Windows-only branches of the program (every source file with a Q_OS_WIN or _WIN32
# branch) for syntax and types with the MinGW-w64 cross compiler, warnings as errors.
#
# No Qt for Windows is installed here: the Linux Qt headers stand in, as they declare the same
# classes. What this cannot check: linking against Windows libraries, and behaviour on Windows.
#
#   scripts/check_windows_code.sh [build folder, for the generated headers; default: build]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

build=${1:-build}
cxx=x86_64-w64-mingw32-g++-posix # the POSIX thread model has std::mutex, as MSVC and Qt's MinGW
command -v "$cxx" >/dev/null || fxl_install_missing "${FXL_WINDOWS_CHECK_PACKAGES[@]}"
[ -f "$build/generated/fxl_modern/version.h" ] || cmake -S . -B "$build" -G Ninja >/dev/null

mapfile -t files < <(grep -rlE '^#\s*if.*\b(Q_OS_WIN|_WIN32)\b' fxl_modern --include='*.cpp' | sort)
# the Qt headers as system headers: their own warnings under this compiler are not ours
read -r -a qt_flags <<<"$(pkg-config --cflags Qt6Widgets | sed 's/-I/-isystem /g')"
for file in "${files[@]}"; do
    "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I. -I"$build/generated" \
        "${qt_flags[@]}" "$file"
done
echo "Windows-Zweige fehlerfrei übersetzt: ${files[*]}"
