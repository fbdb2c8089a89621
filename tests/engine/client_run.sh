#!/usr/bin/env bash
# Runs the real OpenArena client on a skin and keeps what it says about it: starts its own Xvfb,
# a fresh game home holding only the given PK3s (and extra files), enters a level with the skin on
# the player (third person), then asks the running client for skinlist, shaderlist and imagelist
# and a screenshot through its command pipe, and quits.
#   client_run.sh [options] OUT_DIR PK3...
#     --model M/S       the skin to wear (default major/default); the head uses it too
#     --head M/S        another head model/skin
#     --team red|blue   a team game (team deathmatch): team_model / team_headmodel, joins that team
#     --extra SRC=DEST  also puts the file SRC at baseoa/DEST in the game home
#     --map NAME        the level (default oa_dm1)
#     --wait SECONDS    how long the client may take to enter the level (default 90)
#     --then-model M/S  after the picture, the player wears M/S (model and head) and a second
#                       picture is taken from the same place, screenshot2.png
#     --loose           lets the level read loose files (sv_pure 0); a pure level, the game's default,
#                       reads only PK3s (and configs) from the game home
#     --set NAME=VALUE  one more setting, after the others (cg_thirdPersonAngle=0 looks at the back)
# OUT_DIR receives client.log (the whole console), skinlist.txt, shaderlist.txt, imagelist.txt,
# screenshot.jpg and screenshot.png, and home/ (the game home as the client left it). Exits 0 once
# the player entered the level and every answer came back, 2 when the level was never entered (the
# log tells why: client_verdict.py reads it), 1 on a broken set-up.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/scripts/lib.sh"
require_packages openarena openarena-data libgl1-mesa-dri xvfb xauth imagemagick

model=major/default head='' team='' map=oa_dm1 wait=90 then='' extras=() settings=()
while [ $# -gt 0 ]; do
    case $1 in
        --model) model=$2; shift 2 ;;
        --head) head=$2; shift 2 ;;
        --team) team=$2; shift 2 ;;
        --extra) extras+=("$2"); shift 2 ;;
        --map) map=$2; shift 2 ;;
        --wait) wait=$2; shift 2 ;;
        --then-model) then=$2; shift 2 ;;
        --loose) settings+=(+set sv_pure 0); shift ;;
        --set) settings+=(+set "${2%%=*}" "${2#*=}"); shift 2 ;;
        --) shift; break ;;
        -*) echo "unknown option $1" >&2; exit 1 ;;
        *) break ;;
    esac
done
[ $# -ge 1 ] || { sed -n '2,17p' "$0" >&2; exit 1; }
out=$1
shift
head=${head:-$model}
case $team in ''|red|blue) ;; *) echo "--team takes red or blue" >&2; exit 1 ;; esac

rm -rf "${out:?}"
mkdir -p "$out"
out=$(cd "$out" && pwd)
home=$out/home
mkdir -p "$home/baseoa"
for pk3 in "$@"; do cp "$pk3" "$home/baseoa/"; done
for extra in "${extras[@]}"; do
    dest=$home/baseoa/${extra#*=}
    mkdir -p "$(dirname "$dest")"
    cp "${extra%%=*}" "$dest"
done

xvfb='' client=''
stop() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
}
cleanup() {
    # Asked to quit, the client gives its window and files back; a signal is the last resort.
    if [ -n "$client" ] && kill -0 "$client" 2>/dev/null; then
        send quit || true
        for _ in $(seq 12); do kill -0 "$client" 2>/dev/null || break; sleep 0.25; done
    fi
    stop "$client"
    stop "$xvfb"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to the descriptor.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$out/display" ] && break; sleep 0.1; done
[ -s "$out/display" ] || { echo "Xvfb did not start:"; cat "$out/xvfb.log"; exit 1; }
display=:$(head -n1 "$out/display")

log=$out/client.log
settings+=(+set model "$model" +set headmodel "$head")
if [ -n "$team" ]; then
    settings+=(+set g_gametype 3 +set team_model "$model" +set team_headmodel "$head")
fi
# Sound off and no mouse grab: nothing to hear and no window manager under Xvfb. The camera looks
# at the player's front, with no HUD or console text over the picture. A fresh home each run, so no
# saved setting of an earlier run reaches this one.
DISPLAY=$display LIBGL_ALWAYS_SOFTWARE=1 timeout -k 5 $((wait + 120)) /usr/games/openarena \
    +set fs_homepath "$home" +set com_pipefile cmdpipe +set developer 1 +set fs_debug 1 \
    +set r_mode -1 +set r_customwidth 640 +set r_customheight 480 +set r_fullscreen 0 \
    +set s_initsound 0 +set in_nograb 1 +set cg_thirdPerson 1 +set cg_thirdPersonAngle 180 \
    +set cg_thirdPersonRange 80 +set cg_draw2D 0 +set con_notifytime 0 "${settings[@]}" +devmap "$map" \
    </dev/null >"$log" 2>&1 &
client=$!

# Waits until the log holds a line with TEXT; fails once the client ended, the engine reported an
# error (it then waits in its menu for ever), or SECONDS passed.
await() {
    local text=$1 seconds=$2
    for _ in $(seq $((seconds * 4))); do
        grep -qF -- "$text" "$log" && return 0
        grep -q '^ERROR: ' "$log" && return 1
        kill -0 "$client" 2>/dev/null || return 1
        sleep 0.25
    done
    return 1
}
# The client reads the pipe once a frame; it exists once the client started.
send() {
    [ -p "$home/baseoa/cmdpipe" ] || return 1
    # shellcheck disable=SC2016 # the inner shell expands its own arguments
    timeout 5 sh -c 'printf "%s\n" "$1" > "$2"' _ "$1" "$home/baseoa/cmdpipe"
}

# In a team game the player starts as a spectator, which does not enter the game until it joins.
active="entered the game"
[ -z "$team" ] || active="to CS_ACTIVE"
if ! await "$active" "$wait"; then
    echo "the client did not enter $map (see $log)"
    exit 2
fi
if [ -n "$team" ]; then
    send "team $team"
    if ! await "joined the $team team" 30 || ! await "entered the game" 30; then
        echo "the player did not join the $team team (see $log)"
        exit 2
    fi
fi
# Let the spawn effect fade before the picture.
sleep 2
send screenshotJPEG
if [ -n "$then" ]; then
    # Loaded at once, not when the player next dies.
    sleep 1
    send "cg_deferPlayers 0"
    send "model $then"
    send "headmodel $then"
    sleep 3
    send screenshotJPEG
fi
# Each answer is framed by echoed markers, so the answers can be cut out of the log.
for command in skinlist shaderlist imagelist; do
    send "echo ====begin $command===="
    send "$command"
    send "echo ====end $command===="
done
if ! await "====end imagelist====" 30; then
    echo "the client did not answer through its pipe (see $log)"
    exit 2
fi
sleep 1
send quit || true
for _ in $(seq 40); do kill -0 "$client" 2>/dev/null || break; sleep 0.25; done
stop "$client"
wait "$client" 2>/dev/null || true
client=

for command in skinlist shaderlist imagelist; do
    sed -n "/^====begin $command====/,/^====end $command====/p" "$log" | sed '1d;$d' > "$out/$command.txt"
done
mapfile -t shots < <(find "$home/baseoa/screenshots" -name '*.jpg' 2>/dev/null | sort)
shot=${shots[0]:-}
if [ -n "$then" ] && [ ${#shots[@]} -ge 2 ]; then
    cp "${shots[1]}" "$out/screenshot2.jpg"
    convert "$out/screenshot2.jpg" "$out/screenshot2.png"
fi
if [ -n "$shot" ]; then
    cp "$shot" "$out/screenshot.jpg"
    convert "$out/screenshot.jpg" "$out/screenshot.png"
else
    echo "the client wrote no screenshot (see $log)"
    exit 2
fi
echo "client run done: $out"
