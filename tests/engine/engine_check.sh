#!/usr/bin/env bash
# Checks what the wizard makes against the real game: a skin and its bot, made by our code and
# packed into a PK3 by wzzip, are loaded by the OpenArena dedicated server, and the bot plays.
#   engine_check.sh MAKE_SKIN WZZIP_DIR DATA_DIR TEMPLATE
set -euo pipefail
make_skin=$1 wzzip_dir=$2 data=$3 template=$4
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/scripts/lib.sh"
install_packages openarena-server openarena-data unzip

model=major
skin=Fennerbot
work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The skin's images are copies of the model's own textures, in a staging game folder.
stage=$work/baseq3
models=$stage/models/players/$model
mkdir -p "$models"
pak=
for p in /usr/share/games/openarena/baseoa/*.pk3; do
    if unzip -l "$p" "models/players/$model/head.tga" >/dev/null 2>&1; then pak=$p; break; fi
done
[ -n "$pak" ] || { echo "no pk3 holds the $model model"; exit 1; }
for part in head torso lower; do
    unzip -p "$pak" "models/players/$model/$part.tga" > "$models/fl_$part.tga"
done
unzip -p "$pak" "models/players/$model/icon_default.tga" > "$models/icon_default.tga"

"$make_skin" "$data" "$template" "$stage" "$wzzip_dir" "$model" "$skin"
# The archiver runs on its own; its archive appears whole, by a rename, once it is done.
archive=$stage/skin_$skin.pk3
for _ in $(seq 100); do [ -f "$archive" ] && break; sleep 0.2; done
[ -f "$archive" ] || { echo "wzzip made no archive"; exit 1; }
unzip -tq "$archive"

# Only the archive and the bot list entry go into the game home: the readme's entry is the one
# a player copies.
home=$work/home
mkdir -p "$home/baseoa/scripts"
cp "$archive" "$home/baseoa/"
sed -n '13,17p' "$models/readme_$skin.txt" | tr -d '\r' > "$home/baseoa/scripts/$skin.bot"

log=$work/server.log
timeout 120 /usr/games/openarena-server +set fs_homepath "$home" +set dedicated 1 +set net_enabled 0 \
    +set sv_pure 0 +set developer 1 +map oa_dm1 +addbot "$skin" 3 +addbot "$skin" 5 </dev/null >"$log" 2>&1 &
server=$!
for _ in $(seq 120); do
    [ "$(grep -c "^broadcast: print \"$skin^7 entered the game" "$log")" -ge 2 ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.5
done
sleep 2
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
server=

failed=0
expect() {
    if ! grep -qF -- "$1" "$log"; then
        echo "missing from the server log: $1"
        failed=1
    fi
}
expect "baseoa/skin_$skin.pk3 ("
for skill in 1 4 5; do expect "loaded skill $skill from bots/${skin}_c.c"; done
expect "loaded bots/${skin}_i.c"
expect "loaded bots/${skin}_w.c"
expect "loaded $(echo "$skin" | tr 'A-Z' 'a-z') from bots/${skin}_t.c"
expect "$skin^7 entered the game"
if grep -inE 'error|warning|fatal' "$log"; then
    echo "the server log holds the complaints above"
    failed=1
fi
if [ "$failed" -ne 0 ]; then
    echo "---- server log ----"
    cat "$log"
    exit 1
fi
echo "engine check passed: the game loaded the skin's PK3 and the bot entered the game"
