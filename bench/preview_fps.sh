#!/usr/bin/env bash
# The preview's frames a second at 1600x1000 on Mesa's software OpenGL (llvmpipe) under Xvfb, with
# the heaviest stock models (angelyss has the most data, gargoyle the most triangles, smarine is
# next): the widget as the screens show it, running, against the same frame drawn off screen
# (bench/PreviewBench.cpp). Prints the machine's load beside the figures, and the processor time a
# frame takes in the program and in the X server: on a busy machine the frame rate says little.
# With BEFORE naming another preview_bench (an older build), that one runs in turn too.
#   [BEFORE=OLD_PREVIEW_BENCH] preview_fps.sh BUILD [RUNS] [MODELS]
set -euo pipefail
build=$(realpath "$1") runs=${2:-3} models=${3:-angelyss|gargoyle|smarine}
before=${BEFORE:+$(realpath "$BEFORE")}
top=$(cd "$(dirname "$0")/.." && pwd)
export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
run() {
    echo "== $1, load $(uptime | sed 's/.*load average: //')"
    "$top/scripts/xvfb.sh" -s "-screen 0 1920x1200x24" "$2" --benchmark_counters_tabular=true \
        --benchmark_filter="(DrawFrame1600x1000|PreviewWidget1600x1000)/($models)" 2>&1 \
        | grep -E '^(Benchmark|DrawFrame|PreviewWidget)'
}
for _ in $(seq "$runs"); do
    [ -z "$before" ] || run before "$before"
    run now "$build/bench/preview_bench"
done
