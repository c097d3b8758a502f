#!/usr/bin/env bash
# Takes a picture of the main window: runs the start-up test's "screenshot" function under a
# virtual display. It starts the program as a first start would (a home folder of its own, the
# shipped layout) on LOG, or without one on a sample session from our own writer, waits until the
# log is listed and plotted and grabs the screen into OUT.png (build/screenshots/main-window.png
# when not given). Then the log download view's test draws the view against a unit on loopback:
# build/screenshots/log-download.png.
# Usage: scripts/screenshot.sh [LOG] [OUT.png]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELLARIS_BUILD_DIR:-$root/build}
test="$build/bin/tests/tst_startup"
if [ ! -x "$test" ]; then
  echo "screenshot: build tst_startup first (scripts/build.sh --target tst_startup)" >&2
  exit 1
fi
log=${1:-}
out=${2:-$build/screenshots/main-window.png}
if [ -n "$log" ]; then
  [ -f "$log" ] || { echo "screenshot: $log is not a file" >&2; exit 1; }
  log=$(cd "$(dirname "$log")" && pwd)/$(basename "$log")
fi
case "$out" in /*) ;; *) out=$PWD/$out ;; esac
PELLARIS_SCREENSHOT_LOG="$log" PELLARIS_SCREENSHOT_OUT="$out" LC_ALL=C.UTF-8 \
  xvfb-run -a -s "-screen 0 1920x1080x24" "$test" screenshot
[ -f "$out" ] || { echo "screenshot: no picture was written" >&2; exit 1; }
echo "screenshot: $out"

# The log download view, as its test draws it against a unit on loopback.
views="$build/bin/tests/tst_mainwindow"
if [ -x "$views" ]; then
  LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 1920x1080x24" "$views" logDownloadView >/dev/null
  mkdir -p "$build/screenshots"
  cp "$build/test-output/mainwindow/log-download.png" "$build/screenshots/log-download.png"
  echo "screenshot: $build/screenshots/log-download.png"
else
  echo "screenshot: build tst_mainwindow for the log download view (scripts/build.sh --target tst_mainwindow)" >&2
fi
