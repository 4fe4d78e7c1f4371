#!/usr/bin/env bash
# Builds the Debian package fxl-auswertung_<version>_<arch>.deb in build-package/ (a release
# build that installs to /usr and never reads this source tree at run time), then checks it
# with scripts/check_package.sh. Prints the package's path last. Arguments go to CMake, for
# example -DCPACK_PACKAGE_CONTACT="Name <mail>".
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

fxl_install_missing "${FXL_BUILD_PACKAGES[@]}" "${FXL_PACKAGE_PACKAGES[@]}"
fxl_configure_and_build build-package -DCMAKE_BUILD_TYPE=Release -DFXL_BUILD_TESTS=OFF \
    -DFXL_RESOURCES_FROM_SOURCE=OFF -DCMAKE_INSTALL_PREFIX=/usr "$@"
rm -f build-package/fxl-auswertung_*.deb
(cd build-package && cpack -G DEB)
deb=$(ls build-package/fxl-auswertung_*.deb)
scripts/check_package.sh "$deb"
echo "$deb"
