#!/usr/bin/env bash
# Runs a command on an Xvfb display that the server picks itself (a fixed number may be another
# program's), then ends that server, and only it. The command finds the server's process id in
# XVFB_PID (to count its processor time).
#   scripts/xvfb.sh [-s "SERVER OPTIONS"] COMMAND [ARG...]
set -euo pipefail
options="-screen 0 1280x1024x24"
if [ "${1:-}" = -s ]; then
    options=$2
    shift 2
fi
work=$(mktemp -d)
# shellcheck disable=SC2086 # the options are words for Xvfb
Xvfb -displayfd 3 $options -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
cleanup() {
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
XVFB_PID=$xvfb DISPLAY=:$(head -n1 "$work/display") "$@"
