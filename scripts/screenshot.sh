#!/usr/bin/env bash
# Starts Pellaris under a virtual display on LOG (default: the sample log of scripts/run.sh), lets
# it draw, and saves the screen to build/screenshots/NAME.png (default: pellaris). The program
# runs with a home folder of its own, so a running instance and the user's settings stay apart.
# Usage: scripts/screenshot.sh [NAME] [LOG]; PELLARIS_SCREENSHOT_DELAY sets the wait (seconds).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELLARIS_BUILD_DIR:-$root/build}
name=${1:-pellaris}
log=${2:-$build/sample/sample.klo}
if [ $# -lt 2 ] && [ ! -f "$log" ]; then
  mkdir -p "$(dirname "$log")"
  "$build/bin/pellaris-logsynth" "$log" 600
fi
out="$build/screenshots/$name.png"
mkdir -p "$(dirname "$out")"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    "$1" "$2" & pid=$!
    sleep "$3"
    status=0
    "$4" "$5" || status=$?
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    exit $status' _ "$build/bin/pellaris" "$log" "${PELLARIS_SCREENSHOT_DELAY:-6}" "$build/bin/pellaris-grab" "$out"
echo "screenshot: $out"
