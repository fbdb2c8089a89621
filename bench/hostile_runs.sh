#!/usr/bin/env bash
# Runs fennerlode-check on each hostile case that bench/hostile_files.py writes and prints its
# wall time, peak memory and first lines of output.
#   hostile_runs.sh FENNERLODE_CHECK OUT [CASE...]
set -euo pipefail
check=$1 out=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=(shared-md3 ten-skins long-name big-shaders zip64 big-pk3)
for c in "${cases[@]}"; do
    [ -d "$out/$c" ] || python3 "$here/hostile_files.py" "$out" "$c"
    log=$(mktemp)
    HOME=$out/$c /usr/bin/time -v "$check" "$out/$c/game" "$out/$c/skin.pk3" >"$log.out" 2>"$log" || true
    secs=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$log")
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
    printf '%-12s %10s %8d MB  %s\n' "$c" "$secs" $((kb / 1024)) "$(tail -n1 "$log.out" | cut -c1-100)"
    grep -v "^Skipping" "$log.out" | head -n 3 | cut -c1-160 | sed "s/^/    /" || true
    rm -f "$log" "$log.out"
done
