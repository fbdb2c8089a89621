#!/usr/bin/env bash
# The first preview on a big install against the engine's own start-up on the same folders.
# Makes a user's own game folder holding PK3S map archives (each a map and a shader script of
# twenty shaders, as downloaded maps come) over Debian's OpenArena install, then, RUNS times in
# turn, measures with /usr/bin/time: first_preview_run (the game opened, its shader scripts
# indexed, a player model put together: what the wizard does before its first preview) and the
# dedicated server reaching the end of its start-up (its file system opened over the same
# folders, "N files in pk3 files"), and prints the medians (wall time, processor time, peak
# memory). Build first_preview_run as a release for this. With BEFORE naming another build of
# first_preview_run (an older one), that one runs in turn with the two.
#   [BEFORE=OLD] big_install.sh FIRST_PREVIEW_RUN [PK3S] [RUNS]
set -euo pipefail
program=$(realpath "$1") pk3s=${2:-3000} runs=${3:-5}
before=${BEFORE:+$(realpath "$BEFORE")}
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/lib.sh"
install_packages openarena-data openarena-server python3 time

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
own=$work/.openarena/baseoa

python3 - "$own" "$pk3s" <<'PY'
import os, sys, zipfile
folder, count = sys.argv[1], int(sys.argv[2])
os.makedirs(folder)
for i in range(count):
    name = "map%04d" % i
    shaders = "".join(
        "textures/%s/wall%d\n{\n\tqer_editorimage textures/%s/wall%d.tga\n\t{\n\t\tmap $lightmap\n"
        "\t\trgbGen identity\n\t}\n\t{\n\t\tmap textures/%s/wall%d.tga\n\t\tblendFunc filter\n\t}\n}\n\n"
        % (name, s, name, s, name, s) for s in range(20))
    with zipfile.ZipFile(os.path.join(folder, name + ".pk3"), "w", zipfile.ZIP_DEFLATED) as pk3:
        pk3.writestr("maps/%s.bsp" % name, b"IBSP" + bytes(1020))
        pk3.writestr("scripts/%s.shader" % name, shaders)
        pk3.writestr("scripts/%s.arena" % name, '{\nmap "%s"\nlongname "Map %d"\ntype "ffa"\n}\n' % (name, i))
PY
echo "$pk3s map PK3s in $own, over /usr/share/games/openarena/baseoa"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: > "$work/ours.runs"; : > "$work/engine.runs"; : > "$work/before.runs"
for _ in $(seq "$runs"); do
    HOME=$work /usr/bin/time -f '%e %U %S %M' -a -o "$work/ours.runs" "$program" "$own" > "$work/ours.out"
    [ -z "$before" ] ||
        HOME=$work /usr/bin/time -f '%e %U %S %M' -a -o "$work/before.runs" "$before" "$own" > "$work/before.out"
    # The engine keeps its search path in its zone memory, whose default (24 MB) 3,000 PK3s overflow.
    (cd "$work" && HOME=$work /usr/bin/time -f '%e %U %S %M' -a -o "$work/engine.runs" /usr/games/openarena-server \
        +set com_zoneMegs 64 +set fs_homepath "$work/.openarena" +set dedicated 1 +set net_enabled 0 +quit > "$work/engine.out" 2>&1)
done
grep -q 'files in pk3 files' "$work/engine.out" || { echo "the server did not start:"; tail "$work/engine.out"; exit 1; }

report() {
    local label=$1 runs=$2
    printf '%-28s wall %s s  user %s s  sys %s s  peak %s KB\n' "$label" \
        "$(cut -d' ' -f1 "$runs" | median)" "$(cut -d' ' -f2 "$runs" | median)" \
        "$(cut -d' ' -f3 "$runs" | median)" "$(cut -d' ' -f4 "$runs" | median)"
}
echo "medians of $runs runs:"
report "first preview" "$work/ours.runs"
sed 's/^/    last run: /' "$work/ours.out"
[ -z "$before" ] || { report "first preview (before)" "$work/before.runs"; sed 's/^/    last run: /' "$work/before.out"; }
report "engine start-up" "$work/engine.runs"
echo "    last run: $(grep 'files in pk3 files' "$work/engine.out")"
