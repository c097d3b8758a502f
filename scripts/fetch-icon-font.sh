#!/usr/bin/env bash
# Fetches the icon font from the npm registry at one pinned version and converts it to TrueType
# for the resources. The font is not kept in the repository; the build picks it up from
# <build>/third_party/material-symbols/ (or -DPELLARIS_ICON_FONT=<file>).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELLARIS_BUILD_DIR:-$root/build}
package="@material-symbols/font-400@0.47.5"
dest="$build/third_party/material-symbols"

command -v npm >/dev/null || { echo "npm is needed to fetch $package" >&2; exit 1; }
command -v woff2_decompress >/dev/null || { echo "woff2_decompress (Debian package woff2) is needed" >&2; exit 1; }

mkdir -p "$dest"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$package" >/dev/null && tar xzf ./*.tgz)
cp "$work/package/material-symbols-outlined.woff2" "$dest/MaterialSymbolsOutlined.woff2"
cp "$work/package/LICENSE" "$dest/LICENSE"
(cd "$dest" && woff2_decompress MaterialSymbolsOutlined.woff2 && rm MaterialSymbolsOutlined.woff2)
echo "icon font: $dest/MaterialSymbolsOutlined.ttf (reconfigure the build to use it)"
