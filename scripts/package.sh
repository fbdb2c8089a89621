#!/usr/bin/env bash
# Installs what is missing, builds the wizard for release in build-package/ and makes the Debian
# package there: build-package/fennerlode_<version>_<arch>.deb.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/lib.sh"

install_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
cmake -S "$top" -B "$top/build-package" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$top/build-package"
cd "$top/build-package"
cpack -G DEB
