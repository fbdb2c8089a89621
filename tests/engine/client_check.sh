#!/usr/bin/env bash
# Checks a skin's PK3 in the real OpenArena client (client_run.sh, client_verdict.py).
#   client_check.sh drawn ARCHIVE MODEL/SKIN OUT_DIR
#     the skin must be drawn, with its .skin files, every image and the icon from ARCHIVE
#   client_check.sh variants ARCHIVE MODEL/SKIN OUT_DIR
#     breaks copies of ARCHIVE in the ways the game fails silently (and adds team variants to one)
#     and asks that the verdict tells each apart
# OUT_DIR keeps each run's log, command answers, screenshot (PNG and JPEG) and verdict.
set -euo pipefail
mode=$1 archive=$2 player=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
require_packages python3 zip unzip
model=${player%%/*} skin=${player#*/}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# Runs the client on PK3 (with the further client_run.sh options) into OUT_DIR/NAME and asks for
# VERDICT, whose first reason must hold REASON; a drawn skin must come from PK3 alone. The game home
# is dropped afterwards: it holds a copy of the PK3.
failed=0
check() {
    local name=$1 pk3=$2 verdict=$3 reason=$4
    shift 4
    local options=("$@") from=() team=()
    [ "$verdict" = drawn ] && from=(--from "$(basename "$pk3")")
    [ "${options[0]:-}" = --team ] && team=(--team "${options[1]}")
    local dir=$out/$name status=0
    "$here/client_run.sh" "${options[@]}" --model "$player" "$dir" "$pk3" || status=$?
    # 2: the level was never entered, which the verdict explains.
    [ "$status" -ne 1 ] || { failed=1; return; }
    rm -rf "${dir:?}/home"
    if ! python3 "$here/client_verdict.py" "$dir" --model "$player" "${team[@]}" --expect "$verdict" \
            "${from[@]}" > "$dir/verdict.txt"; then
        echo "$name: the client's verdict is not $verdict"
        cat "$dir/verdict.txt"
        failed=1
        return
    fi
    if [ -n "$reason" ] && ! sed -n 2p "$dir/verdict.txt" | grep -qF -- "$reason"; then
        echo "$name: the verdict $verdict does not give the reason \"$reason\" first"
        cat "$dir/verdict.txt"
        failed=1
        return
    fi
    echo "$name: $verdict${reason:+ ($reason)}"
}

case $mode in
drawn)
    check wizard "$archive" drawn ""
    # The team variants the wizard made: team games draw them, not the model's stock team skins.
    if unzip -Z1 "$archive" | grep -qi "/${skin}/head_red.skin\$"; then
        check wizard_red "$archive" drawn "" --team red
        check wizard_blue "$archive" drawn "" --team blue
    fi
    ;;
variants)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    # Names inside the archive as it spells them (the engine matches them ignoring case).
    entry() { unzip -Z1 "$archive" | grep -ix -- "$1" | head -n1; }
    folder=models/players/$model
    icon=$(entry "$folder/icon_$skin.tga")
    upper=$(entry "$folder/upper_$skin.skin")
    head=$(entry "$folder/head_$skin.skin")
    if [ -z "$icon" ] || [ -z "$upper" ] || [ -z "$head" ]; then
        echo "$archive lacks the skin $player"
        exit 1
    fi
    mkdir -p "$work/files"
    (cd "$work/files" && unzip -q "$archive")
    # The upper part's first surface and its image; the head's image.
    line=$(tr -d '\r' < "$work/files/$upper" | grep -v '^tag_' | grep , | head -n1)
    surface=${line%%,*} torso=${line#*,}
    head_line=$(tr -d '\r' < "$work/files/$head" | grep -v '^tag_' | grep , | head -n1)
    head_image=$(entry "${head_line#*,}")
    if [ -z "$surface" ] || [ -z "$torso" ] || [ -z "$head_image" ]; then
        echo "cannot read $upper / $head"
        exit 1
    fi

    # Each variant: a copy of the archive with one entry dropped or replaced by a changed file.
    variant() {
        cp "$archive" "$work/$1.pk3"
        rm -rf "${work:?}/$1" && mkdir -p "$work/$1"
    }
    replace() {
        local name=$1 path=$2
        (cd "$work/$name" && zip -q "$work/$name.pk3" "$path")
    }
    changed() {
        local name=$1 path=$2
        mkdir -p "$work/$name/$(dirname "$path")"
        cp "$work/files/$path" "$work/$name/$path"
        echo "$work/$name/$path"
    }

    variant no_icon && zip -qd "$work/no_icon.pk3" "$icon"
    variant no_image && zip -qd "$work/no_image.pk3" "$(entry "$torso")"
    # The engine refuses a skin without surfaces; a misspelt surface leaves the real one unnamed.
    variant no_surface && f=$(changed no_surface "$upper") \
        && grep -vi "^$surface," "$work/files/$upper" > "$f" && replace no_surface "$upper"
    variant wrong_surface && f=$(changed wrong_surface "$upper") \
        && sed "s/^$surface,/${surface}x,/I" "$work/files/$upper" > "$f" && replace wrong_surface "$upper"
    # A 16-bit TGA stops the level: byte 16 of the header is the pixel depth.
    variant tga16 && f=$(changed tga16 "$head_image") \
        && printf '\x10' | dd of="$f" bs=1 seek=16 conv=notrunc status=none && replace tga16 "$head_image"

    check no_icon "$work/no_icon.pk3" fellback "$folder/icon_$skin.tga"
    check no_image "$work/no_image.pk3" defaulted "image missing: ${torso%.*} (surface $surface)"
    if [ "$(tr -d '\r' < "$work/files/$upper" | grep -v '^tag_' | grep -c ,)" -eq 1 ]; then
        check no_surface "$work/no_surface.pk3" fellback "skin file failed to load"
    else
        check no_surface "$work/no_surface.pk3" defaulted "surface without shader: $surface in skin"
    fi
    check wrong_surface "$work/wrong_surface.pk3" defaulted "surface without shader: $surface in skin"
    check tga16 "$work/tga16.pk3" stopped "engine error: LoadTGA: Only 32 or 24 bit images supported"
    # In a team game the body comes from <part>_<skin>_red.skin, the head and the icon from the
    # folder <skin>/ (head_red.skin, icon_red.tga); without them the stock red skin is shown.
    cp "$archive" "$work/team_missing.pk3"
    zip -qd "$work/team_missing.pk3" "$folder/*_red.skin" "$folder/*_blue.skin" "$folder/$skin/*" >/dev/null 2>&1 || true
    check team_missing "$work/team_missing.pk3" fellback "stock team skin used: $folder/lower_red.skin" --team red
    variant team_red && mkdir -p "$work/team_red/$folder/$skin" && (
        cd "$work/team_red"
        for part in lower upper; do
            cp "$work/files/$(entry "$folder/${part}_$skin.skin")" "$folder/${part}_${skin}_red.skin"
        done
        cp "$work/files/$head" "$folder/$skin/head_red.skin"
        cp "$work/files/$icon" "$folder/$skin/icon_red.tga"
        zip -q "$work/team_red.pk3" "$folder"/*_red.skin "$folder/$skin/" "$folder/$skin"/*
    )
    check team_red "$work/team_red.pk3" drawn "" --team red
    ;;
*)
    echo "client_check.sh drawn|variants ARCHIVE MODEL/SKIN OUT_DIR" >&2
    exit 1
    ;;
esac
exit "$failed"
