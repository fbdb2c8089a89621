#!/usr/bin/env bash
# Create with team colours on three 2048x2048 pictures (bench/TeamColoursRun.cpp), as whole
# processes under /usr/bin/time: the skin's files, the red and blue copies and the PK3 packed by
# wzzip, against the same Create without team colours. Several runs each in turn, each on a fresh
# copy of the generated game folder; prints the medians of wall time, processor time (user and
# system, the archiver's included: on a busy machine the wall time says little) and peak memory,
# the tinting's and packing's own seconds, the PK3's size and the machine's load. Release builds.
# With BEFORE naming another team_colours_run (an older build), that one runs in turn too.
#   [BEFORE=OLD_RUN] team_colours.sh BUILD [RUNS]
set -euo pipefail
build=$(realpath "$1") runs=${2:-5}
program=$build/bench/team_colours_run
wzzip_dir=$build/tools/wzzip
before=${BEFORE:+$(realpath "$BEFORE")}
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/lib.sh"
install_packages time

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" make "$work/source"
ls -l "$work/source/baseq3/models/players/major"/fl_*.tga | awk '{ print "  " $9 ": " $5 " bytes" }' \
    | sed "s|$work/source/baseq3/models/players/major/||"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# run NAME PROGRAM [plain]: one measured run on a fresh copy.
run() {
    local name=$1 exe=$2
    shift 2
    rm -rf "$work/run"
    cp -a "$work/source" "$work/run"
    sync
    /usr/bin/time -f '%e %U %S %M' -a -o "$work/$name.time" "$exe" create "$work/run" "$wzzip_dir" "$@" \
        >> "$work/$name.out"
}

names=(teams plain)
[ -z "$before" ] || names=(before-teams before-plain "${names[@]}")
for _ in $(seq "$runs"); do
    [ -z "$before" ] || { run before-teams "$before"; run before-plain "$before" plain; }
    run teams "$program"
    run plain "$program" plain
done
echo "load: $(uptime | sed 's/.*load average: //')"
for name in "${names[@]}"; do
    t=$work/$name.time o=$work/$name.out
    printf '%-13s wall %s s (user %s s, system %s s), peak %s MB; tint %s s (processor %s s), pack %s s, pk3 %s MB\n' "$name" \
        "$(awk '{ print $1 }' "$t" | median)" "$(awk '{ print $2 }' "$t" | median)" \
        "$(awk '{ print $3 }' "$t" | median)" "$(awk '{ printf "%.0f\n", $4 / 1024 }' "$t" | median)" \
        "$(awk '/^tint/ { print $2 }' "$o" | median)" "$(awk '/^tint/ { print $12 }' "$o" | median)" \
        "$(awk '/^tint/ { print $5 }' "$o" | median)" \
        "$(awk '/^tint/ { print $8 }' "$o" | median)"
done
echo "team copies (last run):"
grep '^  ' "$work/teams.out" | tail -6
