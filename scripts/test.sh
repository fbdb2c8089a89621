#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan (and the fuzzers,
# with clang), and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/lib.sh"

# OpenArena's dedicated server, its client (drawn by Mesa's software OpenGL under Xvfb) and player
# models check our output against the real game; python3 reads the client's log, ImageMagick
# converts its screenshots; GNU time measures wzzip's peak memory.
install_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" desktop-file-utils clang libclang-rt-14-dev \
    libbenchmark-dev xvfb xauth zip unzip openarena-server openarena-data openarena-081-players openarena \
    libgl1-mesa-dri imagemagick python3 time
cmake -S "$top" -B "$top/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_COMPILER=clang++ -DFENNERLODE_TESTS=ON -DFENNERLODE_SANITIZE=ON -DFENNERLODE_FUZZ=ON \
    -DFENNERLODE_BENCH=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$top/build-test"
cd "$top/build-test"
ctest --output-on-failure -j"$(nproc)"
