#!/usr/bin/env bash
# Takes a picture of the main window: runs the start-up test's "screenshot" function under a
# virtual display. It writes a sample log from our own writer, starts the program on it in a home
# folder of its own, waits until the log is listed and grabs the screen into
# build/screenshots/main-window.png (and NAME.png beside it when a NAME is given). Then the log
# download view's test draws the view against a unit on loopback: build/screenshots/log-download.png.
# Usage: scripts/screenshot.sh [NAME]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELLARIS_BUILD_DIR:-$root/build}
test="$build/bin/tests/tst_startup"
if [ ! -x "$test" ]; then
  echo "screenshot: build tst_startup first (scripts/build.sh --target tst_startup)" >&2
  exit 1
fi
PELLARIS_CHECK_PLOTS=1 LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 1920x1080x24" "$test" screenshot
out="$build/screenshots/main-window.png"
if [ $# -ge 1 ] && [ "$1" != "main-window" ]; then
  cp "$out" "$build/screenshots/$1.png"
  out="$build/screenshots/$1.png"
fi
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
