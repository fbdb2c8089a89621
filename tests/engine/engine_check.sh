#!/usr/bin/env bash
# Checks what the wizard makes against the real game: a skin and its bot, made by our code and
# packed into a PK3 by wzzip, are loaded by the OpenArena dedicated server (server_check.sh), and
# the bot plays.
#   engine_check.sh MAKE_SKIN WZZIP_DIR DATA_DIR TEMPLATE
set -euo pipefail
make_skin=$1 wzzip_dir=$2 data=$3 template=$4
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/scripts/lib.sh"
require_packages openarena-data unzip

model=major
skin=Fennerbot
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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

"$(dirname "$0")/server_check.sh" "$archive" "$models/readme_$skin.txt" "$skin"
