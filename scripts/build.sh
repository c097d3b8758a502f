#!/usr/bin/env bash
# Configures and builds Pellaris into build/ (or $PELLARIS_BUILD_DIR). Extra arguments go to the build tool.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELLARIS_BUILD_DIR:-$root/build}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
# Checkouts in other folders share cached objects: the build folder is not part of the key.
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# The icon font comes from the npm registry once per build folder; without it the icons fall
# back to a short built-in list and the build still succeeds.
if [ ! -f "$build/third_party/material-symbols/MaterialSymbolsOutlined.ttf" ]; then
  PELLARIS_BUILD_DIR="$build" "$root/scripts/fetch-icon-font.sh" || echo "build: icon font not fetched; icons use the built-in list"
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" --parallel "${PELLARIS_JOBS:-$(nproc)}" "$@"
