#!/usr/bin/env bash
# Installs what is missing, builds, and starts Pellaris on LOG; with no LOG, on a sample log that
# the synthetic-log generator writes once into the build folder.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELLARIS_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [ $# -eq 0 ]; then
  sample="$build/sample/sample.klo"
  if [ ! -f "$sample" ]; then
    mkdir -p "$(dirname "$sample")"
    "$build/bin/pellaris-logsynth" "$sample" 600
  fi
  set -- "$sample"
fi
exec "$build/bin/pellaris" "$@"
