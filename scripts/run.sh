#!/usr/bin/env bash
# Installs what is missing, builds, and starts Pellaris on LOG; with no LOG, on the sample session:
# a race car's twenty laps on a generated circuit, written once into the build folder with the
# circuit's track file beside it. The build puts the same track file into the tracks folder beside
# the program, from where the program installs it, so laps, sectors and the track map show.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELLARIS_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
if [ $# -eq 0 ]; then
  sample="$build/sample/race.klo"
  if [ ! -f "$sample" ]; then
    mkdir -p "$(dirname "$sample")"
    "$build/bin/pellaris-logsynth" --race "$sample"
  fi
  set -- "$sample"
fi
exec "$build/bin/pellaris" "$@"
