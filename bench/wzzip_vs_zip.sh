#!/usr/bin/env bash
# Packs the same trees with wzzip and with Info-ZIP zip, several runs each in turn, and prints the
# median times and the archive sizes. The trees: real game textures (OpenArena's), 16,000 small
# files, and 65,535 entries (32,767 one-file folders), the most a zip holds without zip64.
#   wzzip_vs_zip.sh WZZIP [RUNS]
set -euo pipefail
wzzip=$(realpath "$1") runs=${2:-5}
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/lib.sh"
install_packages openarena-data zip unzip

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# compare TREE: packs the folder TREE as wzzip -rP (the wizard's way) and as zip -r.
compare() {
    local tree=$1
    echo "$tree: $(find "$tree" -type f | wc -l) files, $(find "$tree" | wc -l) entries, $(du -sb "$tree" | cut -f1) bytes"
    printf '%s\r\n' "$tree" > zipfilelist
    : > wzzip.times
    : > zip.times
    for _ in $(seq "$runs"); do
        rm -f out.pk3 out.zip
        /usr/bin/time -f %e -a -o wzzip.times "$wzzip" -rP out.pk3 @zipfilelist
        /usr/bin/time -f %e -a -o zip.times zip -qr out.zip "$tree"
    done
    unzip -tq out.pk3 >/dev/null
    unzip -tq out.zip >/dev/null
    printf '  %-6s median %6ss over %d runs, archive %d bytes, %d entries\n' \
        wzzip "$(median < wzzip.times)" "$runs" "$(stat -c %s out.pk3)" "$(unzip -Z1 out.pk3 | wc -l)" \
        zip "$(median < zip.times)" "$runs" "$(stat -c %s out.zip)" "$(unzip -Z1 out.zip | wc -l)"
}

pak=/usr/share/games/openarena/baseoa/pak4-textures.pk3
unzip -q "$pak" 'textures/*'
echo "textures from $(basename "$pak")"
compare textures

# Many small files, as a large skin pack: the cost per file must stay flat.
mkdir small
for d in $(seq -w 1 16); do
    mkdir "small/$d"
    (cd "small/$d" && seq 1000 | awk '{ f = sprintf("f%04d.txt", $1); print f " in a small text file" > f; close(f) }')
done
compare small

mkdir many
(cd many && seq -f d%05g 32767 | xargs mkdir && seq -f d%05g/f 32767 | xargs touch)
compare many
