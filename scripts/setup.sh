# Shared set-up of run.sh and test.sh: install missing Debian packages, configure, build.
# Sourced, not run.

FXL_BUILD_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-svg-dev libqt6svg6 qt6-pdf-dev libqt6pdf6
    libqrencode-dev libhpdf-dev libzip-dev libfreexl-dev zlib1g-dev
    fonts-dejavu-core
    qt6-translations-l10n
)
# Building and checking the Debian package (scripts/package.sh, and the package test).
FXL_PACKAGE_PACKAGES=(
    dpkg-dev file strace desktop-file-utils
)
# scripts/fuzz.sh only: clang with libFuzzer and the sanitizer runtimes.
FXL_FUZZ_PACKAGES=(
    clang-14 libclang-rt-14-dev
)
# The cross compiler for scripts/check_windows_code.sh (large, so not part of the tests' list:
# the check runs with the tests wherever it is installed).
FXL_WINDOWS_CHECK_PACKAGES=(
    g++-mingw-w64-x86-64-posix
)
FXL_TEST_PACKAGES=(
    libpoppler-qt6-dev libzxing-dev libbenchmark-dev libxlsxwriter-dev xvfb xauth
    # a narrow sans-serif ("DejaVu Sans Condensed") for the overview's layout test
    fonts-dejavu-extra
    "${FXL_PACKAGE_PACKAGES[@]}"
)

fxl_install_missing() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installiere fehlende Pakete: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "Es fehlen Pakete (${missing[*]}), und ohne Root-Rechte oder sudo können sie nicht installiert werden." >&2
            return 1
        fi
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

# Sanitizer settings for a build with FXL_SANITIZE: any finding fails the test that met it.
# Leaks inside system libraries that we cannot free are listed in scripts/lsan.supp.
fxl_sanitizer_environment() {
    local here
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
}

# fxl_configure_and_build <build dir> <cmake options...> (FXL_JOBS limits the parallel jobs)
fxl_configure_and_build() {
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@"
    cmake --build "$dir" --parallel "${FXL_JOBS:-$(nproc)}"
}
