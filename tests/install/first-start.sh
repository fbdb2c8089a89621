#!/usr/bin/env bash
# Installs into a temporary DESTDIR and starts the installed wizard as a new user would, from a
# folder of no importance, on Qt's offscreen platform; then checks that a build-tree run still
# works in its current directory.
# Usage: first-start.sh BUILD_DIR BUILD_PROGRAM BINDIR DATADIR [ARCHIVER]
#   BINDIR, DATADIR (the wizard's data folder) and ARCHIVER are relative to the prefix.
set -euo pipefail
build=$1 build_program=$(realpath "$2") bindir=$3 datadir=$4 archiver=${5:-}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$tmp/root" cmake --install "$build" --prefix /usr >/dev/null
prefix="$tmp/root/usr"
home="$tmp/home"
elsewhere="$tmp/elsewhere"
mkdir -p "$home" "$elsewhere"
start="$home/.local/share/fennerlode"

# Prints the name of the first screen the wizard opens.
wizard() {
    (cd "$elsewhere" && env -u XDG_DATA_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
        FENNERLODE_REPORT_FIRST_SCREEN=1 "$@")
}

# First start: the per-user start directory is made and seeded, and Setup opens.
screen=$(wizard "$prefix/$bindir/fennerlode") || fail "the first start failed"
[ "$screen" = Setup ] || fail "the first start opened '$screen' instead of Setup"
for folder in cfgfiles aifiles; do
    if [ -d "$prefix/$datadir/$folder" ]; then
        diff -r "$prefix/$datadir/$folder" "$start/$folder" >/dev/null || fail "$folder was not seeded"
    fi
done
[ -n "$(ls "$start/cfgfiles")" ] || fail "no model templates were seeded"
if [ -n "$archiver" ]; then
    [ -x "$start/wzzip" ] && cmp -s "$start/wzzip" "$prefix/$archiver" || fail "wzzip is not in the start directory"
fi
[ -z "$(ls -A "$elsewhere")" ] || fail "the wizard wrote into the folder it was started from"

# Second start: the user has changed a template and has a settings file; model selection opens
# and the changed template is kept.
template=$(ls "$start/cfgfiles" | head -n 1)
printf 'changed by the user\r\n' >"$start/cfgfiles/$template"
printf '"%s"\r\n' "$tmp" "$start" "me" "me@example.org" "example.org" >"$start/vanto.cfg"
screen=$(wizard "$prefix/$bindir/fennerlode") || fail "the second start failed"
[ "$screen" = Mainform ] || fail "the second start opened '$screen' instead of Mainform"
[ "$(cat "$start/cfgfiles/$template")" = $'changed by the user\r' ] || fail "seeding replaced the changed $template"

# XDG_DATA_HOME, when set, holds the start directory.
screen=$(wizard env XDG_DATA_HOME="$tmp/xdg" "$prefix/$bindir/fennerlode") || fail "the start with XDG_DATA_HOME failed"
[ "$screen" = Setup ] || fail "a start with a fresh XDG_DATA_HOME opened '$screen' instead of Setup"
[ -d "$tmp/xdg/fennerlode/cfgfiles" ] || fail "the start directory is not below XDG_DATA_HOME"

# The installed fennerlode-templates writes where the installed wizard reads, not into the folder
# it is started from.
if [ -x "$prefix/$bindir/fennerlode-templates" ]; then
    mkdir -p "$tmp/game/baseq3/models/players/tmpl"
    printf 'h_head,models/players/tmpl/face.tga\r\n' >"$tmp/game/baseq3/models/players/tmpl/head_default.skin"
    (cd "$elsewhere" && env -u XDG_DATA_HOME HOME="$home" "$prefix/$bindir/fennerlode-templates" "$tmp/game/baseq3") \
        >/dev/null || fail "the installed fennerlode-templates failed"
    [ -f "$start/cfgfiles/tmpl.cfg" ] || fail "fennerlode-templates did not write into the per-user start directory"
    [ -z "$(ls -A "$elsewhere")" ] || fail "fennerlode-templates wrote into the folder it was started from"
fi

# A build-tree program keeps working in the folder it is started from.
home="$tmp/home2"
mkdir "$home"
printf '"%s"\r\n' a b c d e >"$elsewhere/vanto.cfg"
screen=$(wizard "$build_program") || fail "the build-tree program failed"
[ "$screen" = Mainform ] || fail "the build-tree program did not start in its current directory"
[ -z "$(ls -A "$home")" ] || fail "the build-tree program made a per-user start directory"
echo "ok"
