#!/usr/bin/env bash
# The preview against the real client (its renderergl1, cl_renderer opengl1) on stock models with
# their own default skins, from the front:
#   default_skins_vs_client.sh PREVIEW_SHOT OUT_DIR MODEL...
# SIDES="front back" also looks from behind (cg_thirdPersonAngle 0); on oa_dm1 the player spawns
# with a wall at its back, so the camera's trace pulls it into the player and that view is useless.
# The client draws the player with the level left out (r_drawworld 0) on its debugging pink
# (r_clear 1), still lit by the level's light grid where the player stands; the preview lights the
# model as the game's menus do. coverage_colour.py gives the coverage agreement and the mean colour
# difference; one line a model and side. Measures only: it judges nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
source "$top/scripts/lib.sh"
require_packages openarena openarena-data xvfb xauth imagemagick python3 libgl1-mesa-dri zip
[ $# -ge 3 ] || { sed -n '2,4p' "$0" >&2; exit 1; }
shot=$1 out=$2
shift 2
game=/usr/share/games/openarena/baseoa
mkdir -p "$out/own"
out=$(cd "$out" && pwd)
# An empty PK3 stands for the skin's: the client reads the stock model from the game's own PK3s.
(cd "$out/own" && : > empty.txt && rm -f "$out/none.pk3" && zip -q "$out/none.pk3" empty.txt)
for model in "$@"; do
    for side in ${SIDES:-front}; do
        angle=180 yaw=0
        [ "$side" = back ] && angle=0 yaw=180
        run=$out/$model-$side
        QT_QPA_PLATFORM=xcb "$top/scripts/xvfb.sh" -s "-screen 0 1024x768x24" \
            "$shot" --yaw=$yaw "$game" "$out/own" "$model" default "$out/$model-$side-preview.png" 2>/dev/null
        "$here/client_run.sh" --model "$model/default" --set cl_renderer=opengl1 --set r_drawworld=0 --set r_clear=1 --set cg_shadows=0 \
            --set cg_thirdPersonAngle=$angle "$run" "$out/none.pk3" >/dev/null
        echo "$model $side $(python3 "$here/coverage_colour.py" "$run/screenshot.png" "$out/$model-$side-preview.png")"
    done
done
