#!/usr/bin/env bash
# Packs the same tree of real game textures (OpenArena's) with wzzip and with Info-ZIP zip, several
# runs each in turn, and prints the median times and the archive sizes.
#   wzzip_vs_zip.sh WZZIP [RUNS]
set -euo pipefail
wzzip=$(realpath "$1") runs=${2:-5}
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/lib.sh"
install_packages openarena-data zip unzip

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
pak=/usr/share/games/openarena/baseoa/pak4-textures.pk3
unzip -q "$pak" 'textures/*'
printf 'textures\r\n' > zipfilelist
echo "input: $(find textures -type f | wc -l) files, $(du -sb textures | cut -f1) bytes from $(basename "$pak")"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: > wzzip.times
: > zip.times
for _ in $(seq "$runs"); do
    rm -f out.pk3 out.zip
    /usr/bin/time -f %e -a -o wzzip.times "$wzzip" -rP out.pk3 @zipfilelist
    /usr/bin/time -f %e -a -o zip.times zip -qr out.zip textures
done
unzip -tq out.pk3 >/dev/null
unzip -tq out.zip >/dev/null
printf '%-6s median %6ss over %d runs, archive %d bytes\n' \
    wzzip "$(median < wzzip.times)" "$runs" "$(stat -c %s out.pk3)" \
    zip "$(median < zip.times)" "$runs" "$(stat -c %s out.zip)"
