#!/usr/bin/env bash
# Installs what is missing, builds, and starts Pellaris (on LOG when one is given).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${PELLARIS_BUILD_DIR:-$root/build}/bin/pellaris" "$@"
