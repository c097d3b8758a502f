#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test through CTest.
# Tests run under a virtual display so the ones that draw have one. The picture of the main
# window is taken last, so the script that makes it cannot rot.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELLARIS_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$build"
jobs=$(nproc)
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$jobs" "$@"
else
  ctest --output-on-failure -j "$jobs" "$@"
fi
mkdir -p "$build/screenshots"
if ! "$root/scripts/screenshot.sh" >"$build/screenshots/screenshot.log" 2>&1; then
  grep -E "FAIL|Loc:|screenshot:" "$build/screenshots/screenshot.log" >&2
  echo "test: scripts/screenshot.sh failed; its output is in $build/screenshots/screenshot.log" >&2
  exit 1
fi
echo "test: the main window's picture is $build/screenshots/main-window.png"
