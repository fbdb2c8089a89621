#!/usr/bin/env bash
# Loads a skin's PK3 into the OpenArena dedicated server with the bot entry of the skin's readme,
# or with none but the PK3's own scripts/SKIN.bot when README is "-", adds the bot twice, and
# checks the server log: the PK3 mounted, every bot file loaded, the bot entered the game, and no
# complaint.
#   server_check.sh ARCHIVE README|- SKIN
set -euo pipefail
archive=$1 readme=$2 skin=$3
top=$(cd "$(dirname "$0")/../.." && pwd)
source "$top/scripts/lib.sh"
require_packages openarena-server openarena-data

work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Only the archive and the bot list entry go into the game home: the readme's entry is the one
# a player copies.
home=$work/home
mkdir -p "$home/baseoa/scripts"
cp "$archive" "$home/baseoa/"
[ "$readme" = - ] || sed -n '13,17p' "$readme" | tr -d '\r' > "$home/baseoa/scripts/$skin.bot"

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
expect "baseoa/$(basename "$archive") ("
for skill in 1 4 5; do expect "loaded skill $skill from bots/${skin}_c.c"; done
expect "loaded bots/${skin}_i.c"
expect "loaded bots/${skin}_w.c"
expect "loaded $(echo "$skin" | tr 'A-Z' 'a-z') from bots/${skin}_t.c"
expect "$skin^7 entered the game"
# A "Hitch warning" only says that a frame took long on a busy machine.
if grep -inE 'error|warning|fatal' "$log" | grep -v 'Hitch warning'; then
    echo "the server log holds the complaints above"
    failed=1
fi
if [ "$failed" -ne 0 ]; then
    echo "---- server log ----"
    cat "$log"
    exit 1
fi
echo "engine check passed: the game loaded $(basename "$archive") and the bot $skin entered the game"
