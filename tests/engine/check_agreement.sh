#!/usr/bin/env bash
# Asks whether fennerlode-check and the real game agree about broken skins. Each case is a copy of
# ARCHIVE broken in one way (or the skin as made); fennerlode-check gives its verdict (error,
# warning or clean) and the game its own: the OpenArena client (client_run.sh, client_verdict.py)
# draws the skin, falls back to another skin, defaults a surface's shader or stops the level, and
# the dedicated server adds the skin's bot or answers that it is not defined. They agree when the
# checker reports an error exactly where the game does not show the skin as made.
#   check_agreement.sh CHECKER ARCHIVE MODEL/SKIN OUT_DIR [CASE...]
# OUT_DIR keeps each case's PK3, the checker's output, the client's or server's log and verdict.
# The checker is given the installation's game folder, with a home of its own whose game folder
# (the author's) is empty unless a case puts loose files there.
set -euo pipefail
checker=$1 archive=$2 player=$3 out=$4
shift 4
only=("$@")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
require_packages python3 zip unzip imagemagick openarena openarena-server openarena-data
model=${player%%/*} skin=${player#*/}
game=/usr/share/games/openarena/baseoa
mkdir -p "$out"
out=$(cd "$out" && pwd)
archive=$(cd "$(dirname "$archive")" && pwd)/$(basename "$archive")
work=$(mktemp -d)
server=''
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

entry() { unzip -Z1 "$archive" | grep -ix -- "$1" | head -n1; }
folder=models/players/$model
icon=$(entry "$folder/icon_$skin.tga")
upper=$(entry "$folder/upper_$skin.skin")
if [ -z "$icon" ] || [ -z "$upper" ]; then
    echo "$archive lacks the skin $player"
    exit 1
fi
mkdir -p "$work/files"
(cd "$work/files" && unzip -q "$archive")
line=$(tr -d '\r' < "$work/files/$upper" | grep -v '^tag_' | grep , | head -n1)
surface=${line%%,*} torso=$(entry "${line#*,}")
[ -n "$surface" ] && [ -n "$torso" ] || { echo "cannot read $upper"; exit 1; }

# A case's PK3: a copy of ARCHIVE under the case's name; edit it through the case's folder.
variant() {
    cp "$archive" "$work/$1.pk3"
    rm -rf "${work:?}/$1" && mkdir -p "$work/$1"
}
# Puts the case folder's copy of PATH (changed by the caller) into the case's PK3.
changed() {
    mkdir -p "$work/$1/$(dirname "$2")"
    cp "$work/files/$2" "$work/$1/$2"
    echo "$work/$1/$2"
}
repack() { (cd "$work/$1" && zip -q "$work/$1.pk3" "$2"); }
# The skin's files under another skin name (the images stay where they are).
renamed() {
    local name=$1 new=$2
    variant "$name"
    mkdir -p "$work/$name/$folder"
    for part in lower upper head; do
        local from
        from=$(entry "$folder/${part}_$skin.skin")
        zip -qd "$work/$name.pk3" "$from"
        cp "$work/files/$from" "$work/$name/$folder/${part}_$new.skin"
    done
    zip -qd "$work/$name.pk3" "$icon"
    cp "$work/files/$icon" "$work/$name/$folder/icon_$new.tga"
    (cd "$work/$name" && zip -q "$work/$name.pk3" "$folder/"*)
}
# Sets one byte of a TGA's header.
header_byte() { printf "\\x$(printf %02x "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
# Puts a bot entry into the case's PK3 as scripts/<skin>.bot.
bot_entry() {
    mkdir -p "$work/$1/scripts"
    printf '%s\n' "$2" > "$work/$1/scripts/$skin.bot"
    (cd "$work/$1" && zip -q "$work/$1.pk3" scripts/ "scripts/$skin.bot")
}

# The checker's verdict from its output: error, warning or clean. Missing team variants and a bot
# entry kept only in the readme are left out: no case here is about them.
check_verdict() {
    if grep -q '^error: ' "$1"; then echo error
    elif grep '^warning: ' "$1" | grep -v 'team variant' | grep -vq 'only in the readme'; then echo warning
    else echo clean
    fi
}

# The author's game folder as the checker finds it below its home: loose files a case puts there.
author_home() { echo "$work/$1.home"; }
author_folder() { echo "$(author_home "$1")/.openarena/baseoa"; }

failed=0
# case NAME PLAYER CHECK_VERDICT CHECK_TEXT GAME_VERDICT [BOT_NAME]
#   the checker must say CHECK_VERDICT with a line holding CHECK_TEXT, the game GAME_VERDICT; with
#   BOT_NAME the dedicated server adds that bot instead of the client drawing the skin. By default
#   the checker checks the case's PK3 and the client loads it alone; a case may set check_what
#   (MODEL/SKIN: the loose skin of the author's folder), client_pk3s and client_options first, and
#   warned_fallback=1 when a warning holding CHECK_TEXT tells why the game shows another skin.
check_what='' client_pk3s=() client_options=() warned_fallback=''
case_() {
    local name=$1 wears=$2 expect_check=$3 text=$4 expect_game=$5 bot=${6:-}
    local what=${check_what:-$work/$name.pk3} pk3s=("${client_pk3s[@]}") options=("${client_options[@]}")
    local warned=$warned_fallback
    check_what='' client_pk3s=() client_options=() warned_fallback=
    if [ ${#only[@]} -gt 0 ] && [[ ! " ${only[*]} " =~ \ $name\  ]]; then return; fi
    local dir=$out/$name pk3=$work/$name.pk3
    rm -rf "$dir" && mkdir -p "$dir"
    if [ -f "$pk3" ] && [ ${#pk3s[@]} -eq 0 ]; then
        cp "$pk3" "$dir/$(basename "$archive")"
        pk3s=("$dir/$(basename "$archive")")
    fi
    # Its own home, so that no player's game folder joins the installation's.
    local status=0
    mkdir -p "$(author_folder "$name")"
    HOME=$(author_home "$name") "$checker" "$game" "$what" > "$dir/check.txt" 2>&1 || status=$?
    local got_check got_game
    got_check=$(check_verdict "$dir/check.txt")
    local said_error=0
    [ "$got_check" != error ] || said_error=1
    if [ "$status" -eq 2 ] || [ "$status" -ne "$said_error" ]; then
        echo "$name: fennerlode-check failed (status $status)"; cat "$dir/check.txt"; failed=1; return
    fi
    if [ -n "$bot" ]; then
        got_game=$(server_verdict "$dir" "$pk3" "$bot")
    else
        local run=0
        "$here/client_run.sh" "${options[@]}" --model "$wears" "$dir/client" "${pk3s[@]}" > "$dir/client_run.txt" 2>&1 || run=$?
        [ "$run" -ne 1 ] || { echo "$name: the client could not be run"; cat "$dir/client_run.txt"; failed=1; return; }
        rm -rf "${dir:?}/client/home"
        python3 "$here/client_verdict.py" "$dir/client" --model "$wears" > "$dir/verdict.txt" || true
        got_game=$(sed -n 's/^verdict: //p' "$dir/verdict.txt")
    fi
    # Agreement: an error exactly where the game does not show the skin (or the bot) as made.
    local agree=1
    if [ "$got_check" = error ]; then
        [ "$got_game" != drawn ] && [ "$got_game" != joined ] || agree=0
    elif [ -n "$warned" ]; then
        [ "$got_check" = warning ] && [ "$got_game" = fellback ] || agree=0
    else
        [ "$got_game" = drawn ] || [ "$got_game" = joined ] || agree=0
    fi
    local problems=()
    [ "$agree" -eq 1 ] || problems+=("they disagree")
    [ "$got_check" = "$expect_check" ] || problems+=("the checker says $got_check, not $expect_check")
    grep -qF -- "$text" "$dir/check.txt" || problems+=("the checker does not say \"$text\"")
    [ "$got_game" = "$expect_game" ] || problems+=("the game's verdict is $got_game, not $expect_game")
    if [ ${#problems[@]} -gt 0 ]; then
        echo "$name: ${problems[*]}"
        cat "$dir/check.txt"
        [ -f "$dir/verdict.txt" ] && head -n 5 "$dir/verdict.txt"
        failed=1
        return
    fi
    echo "$name: checker $got_check, game $got_game"
}

# Adds BOT to a dedicated server holding only PK3: joined, not defined, or failed.
server_verdict() {
    local dir=$1 pk3=$2 bot=$3 home=$work/server-home log=$1/server.log
    rm -rf "$home" && mkdir -p "$home/baseoa" && cp "$pk3" "$home/baseoa/"
    timeout 120 /usr/games/openarena-server +set fs_homepath "$home" +set dedicated 1 +set net_enabled 0 \
        +set sv_pure 0 +set developer 1 +map oa_dm1 +addbot "$bot" 3 </dev/null >"$log" 2>&1 &
    server=$!
    for _ in $(seq 120); do
        grep -q "entered the game\|not defined" "$log" && break
        kill -0 "$server" 2>/dev/null || break
        sleep 0.5
    done
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=''
    if grep -qF "Bot '$bot' not defined" "$log"; then echo "not defined"
    elif grep -qF "$bot^7 entered the game" "$log"; then echo joined
    else echo failed
    fi
}

variant good
variant no_texture && zip -qd "$work/no_texture.pk3" "$torso"
variant no_icon && zip -qd "$work/no_icon.pk3" "$icon"
variant png_icon && zip -qd "$work/png_icon.pk3" "$icon" && mkdir -p "$work/png_icon/$folder" \
    && convert "$work/files/$icon" "$work/png_icon/$folder/icon_$skin.png" && repack png_icon "$folder/icon_$skin.png"
variant misnamed_surface && f=$(changed misnamed_surface "$upper") \
    && sed "s/^$surface,/${surface}x,/I" "$work/files/$upper" > "$f" && repack misnamed_surface "$upper"
variant empty_value && f=$(changed empty_value "$upper") \
    && sed "s/^$surface,.*/$surface,/I" "$work/files/$upper" > "$f" && repack empty_value "$upper"
variant tga16 && f=$(changed tga16 "$torso") && header_byte "$f" 16 16 && repack tga16 "$torso"
# Colour-mapped: a colour map and image type 1.
variant colour_mapped && f=$(changed colour_mapped "$torso") && header_byte "$f" 1 1 && header_byte "$f" 2 1 \
    && repack colour_mapped "$torso"
variant top_left && f=$(changed top_left "$torso") \
    && header_byte "$f" 17 $(( $(od -An -tu1 -j17 -N1 "$f") | 0x20 )) && repack top_left "$torso"
renamed semicolon "${skin:0:3};${skin:3}"
# One character over the longest name that fits the model: upper_<skin>.skin is then 64 characters.
# models/players/<model>/upper_<skin>.skin holds 27 characters besides the model and the skin.
long=$skin$(printf 'x%.0s' $(seq $((63 - 27 - ${#model} + 1 - ${#skin}))))
renamed too_long "$long"
variant bot_quoted && bot_entry bot_quoted "{
name \"${skin:0:3} ${skin:3}\"
model $player
aifile bots/${skin}_c.c
}"
variant bot_blank && bot_entry bot_blank "{
name ${skin:0:3} ${skin:3}
model $player
aifile bots/${skin}_c.c
}"

# A shader script in the PK3 for the torso's image: the engine looks for a shader of the .skin
# line's name (without its extension) before the image, and a shader it refuses, or whose stage
# image is missing, draws the surface with its default shader.
shader_script() {
    mkdir -p "$work/$1/scripts"
    printf '%s\n{\n%s\n}\n' "${line#*,}" "$2" | sed "1s/\.[^./]*\$//" > "$work/$1/scripts/$skin.shader"
    (cd "$work/$1" && zip -q "$work/$1.pk3" scripts/ "scripts/$skin.shader")
}
variant shader_good && shader_script shader_good "	cull disable
	{
		map $torso
		blendfunc blend
		rgbGen lightingDiffuse
	}"
variant shader_missing_image && shader_script shader_missing_image "	{
		map $folder/not_there.tga
		rgbGen lightingDiffuse
	}"
variant shader_unparsable && shader_script shader_unparsable "	{
		map $torso
		rgbGen lightingDiffuse
		shine
	}"

# The author's own folder holds the texture the PK3 lacks: a player who adds the PK3 has not.
variant loose_texture && zip -qd "$work/loose_texture.pk3" "$torso" && mkdir -p "$(author_folder loose_texture)/$folder" \
    && cp "$work/files/$torso" "$(author_folder loose_texture)/$torso"
# Image paths with a leading '/' (or '\'), as merman's own shaders have them: the engine drops it.
variant leading_slash && f=$(changed leading_slash "$upper") \
    && sed 's#,\(models/\)#,/\1#I' "$work/files/$upper" > "$f" && repack leading_slash "$upper"
# Every entry named with '\' between folders, as some Windows archivers write them.
variant backslashes && python3 - "$work/backslashes.pk3" "$work/files" <<'PY'
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for top, dirs, files in os.walk(sys.argv[2]):
        for f in sorted(files):
            path = os.path.join(top, f)
            z.write(path, os.path.relpath(path, sys.argv[2]).replace("/", "\\"))
PY
# A top-left TGA as editors write it: the top row first, and the header's bit 5 saying so.
variant top_left && f=$(changed top_left "$torso") && convert "$work/files/$torso" -type TrueColor -compress none "tga:$f" \
    && python3 - "$f" <<'PY' && repack top_left "$torso"
import sys
data = bytearray(open(sys.argv[1], "rb").read())
id_length, width, height, depth, descriptor = data[0], data[12] | data[13] << 8, data[14] | data[15] << 8, data[16], data[17]
assert data[2] == 2 and data[1] == 0, "an uncompressed true-colour TGA"
start = 18 + id_length
row = width * depth // 8
rows = [bytes(data[start + i * row:start + (i + 1) * row]) for i in range(height)]
if not descriptor & 0x20:
    rows.reverse()
data[17] = descriptor | 0x20
data[start:start + row * height] = b"".join(rows)
open(sys.argv[1], "wb").write(data)
PY
# Large textures: the loader unpacks width x height x 4 bytes into the 24 MB memory zone.
# 2345 and 2400 lie each side of the 21 MB the checker allows.
for size in 2048 2345 2400 3000 4096; do
    variant "huge_$size" && f=$(changed "huge_$size" "$torso") \
        && convert "$work/files/$torso" -resize "${size}x${size}!" -type TrueColor -compress none "tga:$f" && repack "huge_$size" "$torso"
done
# The skin loose in the author's folder, no PK3: a pure server, the default, refuses loose files.
for name in loose_skin loose_skin_unpure; do
    mkdir -p "$(author_folder "$name")" && cp -r "$work/files/." "$(author_folder "$name")/"
done
loose_extras=()
while IFS= read -r file; do loose_extras+=(--extra "$work/files/$file=$file"); done < <(cd "$work/files" && find . -type f | sed 's#^\./##')

case_ good "$player" clean "0 errors" drawn
case_ no_texture "$player" error "$torso: no image is found" defaulted
case_ no_icon "$player" error "the icon is missing" fellback
case_ png_icon "$player" error "icon_$skin.png does not count" fellback
case_ misnamed_surface "$player" error "the surface $surface is not named" defaulted
case_ empty_value "$player" error "the surface $surface has no image after its comma" defaulted
case_ tga16 "$player" error "only 32 or 24 bit images supported" stopped
case_ colour_mapped "$player" error "the engine refuses this TGA" stopped
case_ top_left "$player" error "it draws the picture upside down" flipped
case_ loose_texture "$player" error "$torso: no image is found" defaulted
case_ leading_slash "$player" clean "0 errors" drawn
case_ shader_good "$player" clean "0 errors" drawn
case_ shader_missing_image "$player" error "$folder/not_there.tga: no image is found" defaulted
case_ shader_unparsable "$player" error "unknown parameter 'shine'" defaulted
case_ backslashes "$player" warning "between folders" drawn
case_ huge_2048 "$player" clean "0 errors" drawn
case_ huge_2345 "$player" warning "looks blurred" drawn
case_ huge_2400 "$player" error "23040000 bytes of its memory zone" quit
case_ huge_3000 "$player" error "36000000 bytes of its memory zone" quit
case_ huge_4096 "$player" error "the whole game quits" quit
# The loose skin's one warning says what a pure level does, and a level that reads loose files
# (sv_pure 0) draws it.
check_what=$player client_options=("${loose_extras[@]}") warned_fallback=1
case_ loose_skin "$player" warning "pack it into a PK3 to use it online" fellback
check_what=$player client_options=(--loose "${loose_extras[@]}")
case_ loose_skin_unpure "$player" warning "pack it into a PK3 to use it online" drawn
case_ semicolon "$model/${skin:0:3};${skin:3}" error "the skin name holds a ';'" fellback
case_ too_long "$model/$long" error "the skin name is too long for this model" fellback
case_ bot_quoted "$player" clean "0 errors" joined "${skin:0:3} ${skin:3}"
case_ bot_blank "$player" error "holds a blank without quotes" "not defined" "${skin:0:3} ${skin:3}"
exit "$failed"
