#!/usr/bin/env bash
# Builds the Debian package from a configured build tree and checks what it holds.
# Usage: package.sh BUILD_DIR FILE...   (FILE: paths the package must hold, relative to /)
set -euo pipefail
build=$1
shift

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log"; fail "cpack failed"; }
deb=$(ls "$tmp"/fennerlode_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no fennerlode_*.deb was made"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$tmp/files"
for file in "$@"; do
    grep -qxF "$file" "$tmp/files" || fail "the package lacks $file"
done

# Every library a packaged program links must come from a dependency of the package.
depends=$(dpkg-deb -f "$deb" Depends)
dpkg-deb -x "$deb" "$tmp/root"
while read -r file; do
    [ -f "$tmp/root$file" ] && [ -x "$tmp/root$file" ] || continue
    for library in $(readelf -d "$tmp/root$file" 2>/dev/null | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'); do
        case $library in
            libQt6Widgets.so.*) needed=libqt6widgets6 ;;
            libQt6Gui.so.*) needed=libqt6gui6 ;;
            libQt6Core.so.*) needed=libqt6core6 ;;
            libzip.so.*) needed=libzip${library##*.so.} ;;
            libstdc++.so.*) needed=libstdc++6 ;;
            libc.so.*) needed=libc6 ;;
            *) continue ;;
        esac
        grep -q "\b$needed\b" <<<"$depends" || fail "$file links $library but the package does not depend on $needed"
    done
done <"$tmp/files"
grep -q '\bqt6-qpa-plugins\b' <<<"$depends" || fail "the package does not depend on the Qt platform plugins"
echo "ok"
