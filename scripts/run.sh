#!/usr/bin/env bash
# Installs what is missing, builds the wizard, prepares its start directory (start/) and starts
# it there. Safe to run again: nothing is reinstalled, only what changed is rebuilt, and what you
# changed in start/ is kept.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/lib.sh"

install_packages "${BUILD_PACKAGES[@]}"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build"

start="$top/start"
mkdir -p "$start"
# Templates the user edited are kept; new ones are added.
cp -rn "$top/data/." "$start/"
for program in wzzip fennerlode-templates fennerlode-check; do
    [ -x "$top/build/tools/$program/$program" ] && cp -f "$top/build/tools/$program/$program" "$start/"
done

cd "$start"
exec "$top/build/src/fennerlode" "$@"
