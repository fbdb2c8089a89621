#!/usr/bin/env bash
# The preview against the real client, on a stock model read from the game's PK3s:
#   preview_vs_client.sh PREVIEW_SHOT MODEL OUT_DIR
# writes the "rgb" skin (head red, torso green, legs blue) and the icon rendered from our preview
# into a PK3, draws the skin with the preview (under Xvfb) and with the real client at the same
# view, then asks that the client drew the skin with the icon from that PK3 (verdict "drawn") and
# that the colour histograms of the model's pixels agree (colour_histograms.py says the measure).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
source "$top/scripts/lib.sh"
require_packages openarena openarena-data xvfb xauth zip imagemagick python3 libgl1-mesa-dri
[ $# -eq 3 ] || { sed -n '2,3p' "$0" >&2; exit 1; }
shot=$1 model=$2 out=$3
game=/usr/share/games/openarena/baseoa

rm -rf "${out:?}"
mkdir -p "$out/own"
out=$(cd "$out" && pwd)
folder=models/players/$model
QT_QPA_PLATFORM=xcb "$top/scripts/xvfb.sh" -s "-screen 0 1024x768x24" \
    "$shot" "$game" "$out/own" "$model" rgb "$out/preview.png" "$out/own/$folder/icon_rgb.tga"
(cd "$out/own" && zip -qr "$out/skin_rgb.pk3" models)

"$here/client_run.sh" --model "$model/rgb" "$out/client" "$out/skin_rgb.pk3"
python3 "$here/client_verdict.py" "$out/client" --model "$model/rgb" --from skin_rgb.pk3 --expect drawn
python3 "$here/colour_histograms.py" "$out/client/screenshot.png" "$out/preview.png"
