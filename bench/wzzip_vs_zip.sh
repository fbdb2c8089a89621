#!/usr/bin/env bash
# Packs the same trees with wzzip and with Info-ZIP zip, several runs each in turn, and prints the
# median wall times (with the processor time, user and system, beside them: on a busy machine the
# wall time says little), the median peak memory (resident, as /usr/bin/time counts it) and the
# archive sizes. The trees: OpenArena's player models (every models/players file of the installed
# PK3s, as the game sees them), real game textures, 16,000 small files, and 65,535 entries (32,767
# one-file folders), the most a zip holds without zip64. Build wzzip as a release for this.
# With WZZIP_BEFORE naming another build (an older one), that one runs in turn with the two.
#   [WZZIP_BEFORE=OLD] wzzip_vs_zip.sh WZZIP [RUNS] [TREE...]   TREE: players textures small many (default all)
set -euo pipefail
wzzip=$(realpath "$1") runs=${2:-5}
before=${WZZIP_BEFORE:+$(realpath "$WZZIP_BEFORE")}
shift $(($# < 2 ? $# : 2))
trees=("${@:-players textures small many}")
trees=(${trees[*]})
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/lib.sh"
install_packages openarena-data openarena-081-players openarena-081-players-mature openarena-081-textures zip unzip time

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
baseoa=/usr/share/games/openarena/baseoa

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# compare TREE: packs the folder TREE as wzzip -rP (the wizard's way) and as zip -r.
compare() {
    local tree=$1
    echo "$tree: $(find "$tree" -type f | wc -l) files, $(find "$tree" | wc -l) entries," \
        "$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }') bytes"
    printf '%s\r\n' "$tree" > zipfilelist
    : > wzzip.runs
    : > zip.runs
    : > before.runs
    for _ in $(seq "$runs"); do
        rm -f out.pk3 out.zip before.pk3
        /usr/bin/time -f '%e %M %U %S' -a -o wzzip.runs "$wzzip" -rP out.pk3 @zipfilelist
        /usr/bin/time -f '%e %M %U %S' -a -o zip.runs zip -qr out.zip "$tree"
        [ -z "$before" ] || /usr/bin/time -f '%e %M %U %S' -a -o before.runs "$before" -rP before.pk3 @zipfilelist
    done
    unzip -tq out.pk3 >/dev/null
    unzip -tq out.zip >/dev/null
    local tool tools=(wzzip zip)
    [ -z "$before" ] || tools+=(before)
    for tool in "${tools[@]}"; do
        local archive=out.pk3
        [ "$tool" = zip ] && archive=out.zip
        [ "$tool" = before ] && archive=before.pk3
        printf '  %-6s median %6ss (processor %6ss), peak %7d KB over %d runs, archive %d bytes, %d entries\n' "$tool" \
            "$(cut -d' ' -f1 "$tool.runs" | median)" "$(awk '{ print $3 + $4 }' "$tool.runs" | median)" \
            "$(cut -d' ' -f2 "$tool.runs" | median)" "$runs" \
            "$(stat -c %s "$archive")" "$(unzip -Z1 "$archive" | wc -l)"
    done
}

for tree in "${trees[@]}"; do
    case $tree in
    players)
        # Later PK3s replace earlier ones' files, as in the game.
        for pak in "$baseoa"/*.pk3; do
            unzip -qo "$pak" 'models/players/*' 2>/dev/null || [ $? -eq 11 ]
        done
        mv models players
        compare players
        ;;
    textures)
        pak=$baseoa/pak4-textures.pk3
        unzip -q "$pak" 'textures/*'
        echo "textures from $(basename "$pak")"
        compare textures
        ;;
    small)
        # Many small files, as a large skin pack: the cost per file must stay flat.
        mkdir small
        for d in $(seq -w 1 16); do
            mkdir "small/$d"
            (cd "small/$d" && seq 1000 | awk '{ f = sprintf("f%04d.txt", $1); print f " in a small text file" > f; close(f) }')
        done
        compare small
        ;;
    many)
        mkdir many
        (cd many && seq -f d%05g 32767 | xargs mkdir && seq -f d%05g/f 32767 | xargs touch)
        compare many
        ;;
    *)
        echo "unknown tree: $tree" >&2
        exit 2
        ;;
    esac
done
