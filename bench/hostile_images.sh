#!/bin/sh
# Wall time and peak memory of the wizard's image readers on hostile pictures, one case a run
# (see bench/HostileImagesRun.cpp). Usage: bench/hostile_images.sh BUILD [CASE...]
# BUILD is a build folder made with -DFENNERLODE_TESTS=ON -DFENNERLODE_BENCH=ON (Release for
# numbers worth reporting). The screens' cases run under Xvfb with Mesa's software OpenGL.
set -eu
build=$1
shift
program=$build/bench/hostile_images_run
[ $# -gt 0 ] || set -- next pick png jpeg check tint
mesa=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
for case in "$@"; do
    echo "== $case"
    case $case in
    next | pick)
        QT_QPA_PLATFORM=xcb LD_PRELOAD=$mesa /usr/bin/time -f '%e s wall, %U s user, %S s system, %M KB peak' \
            "$(dirname "$0")/../scripts/xvfb.sh" -s '-screen 0 1280x1024x24' "$program" "$case" ;;
    *)
        /usr/bin/time -f '%e s wall, %U s user, %S s system, %M KB peak' "$program" "$case" ;;
    esac
done
