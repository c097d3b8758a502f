#!/usr/bin/env bash
# Installs the Debian packages Pellaris needs to build, test and run. Safe to run again:
# packages already present are skipped, and nothing is asked when everything is there.
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build ccache g++ pkg-config git
  # Qt 6 and its tools
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  qt6-shadertools-dev qt6-3d-dev qt6-webengine-dev libqt6opengl6-dev libqt6sql6-sqlite
  # QML modules used at run time
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-dialogs qml6-module-qtquick-shapes qml6-module-qtqml
  # the dialogs' own QML (where the platform has no file dialog) lists folders with this one
  qml6-module-qt-labs-folderlistmodel
  qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qt-labs-settings
  qml6-module-qt5compat-graphicaleffects qml6-module-qttest qml6-module-qtwebengine
  qml6-module-qt3d-core qml6-module-qt3d-render qml6-module-qt3d-extras qml6-module-qt3d-input
  qml6-module-qt3d-logic qml6-module-qtquick-scene3d
  # the track map's car model is a Wavefront OBJ, read by Qt 3D's geometry loader plugin
  qt6-3d-defaultgeometryloader-plugin
  # schemas and remote calls
  libprotobuf-dev protobuf-compiler libgrpc++-dev protobuf-compiler-grpc
  # file formats and compression
  libyaml-cpp-dev liblz4-dev libzstd-dev zlib1g-dev libxxhash-dev libzip-dev libcurl4-openssl-dev libtbb-dev
  libdeflate-dev
  # benchmarks, tests and a display for them
  libbenchmark-dev libssl-dev xvfb xauth libgl1-mesa-dri locales
  # the start-up benchmark runs the programs under a session bus of its own, as a desktop does
  dbus
  # a first instance asks X whether a display answers before it opens windows
  libxcb1-dev
  # the shell window's test shows a window under a window manager, to see one title bar
  openbox
  # the polyconic projection test compares with PROJ
  libproj-dev
  # the veth pair in the network namespace of the multicast DNS test
  iproute2
  # the expression benchmark's reference parser, and the fuzzers' compiler and sanitizer runtimes
  libmuparser-dev clang libclang-rt-14-dev
  # a linker that links the large test programs in a fraction of the time
  lld
  # an encoder independent of ours for the legacy data-log reader's test (the tool only)
  capnproto
  # generating the QML tables at configure time; text fonts for the resources; the icon font's converter
  python3 fonts-inter fonts-jetbrains-mono fonts-inconsolata fonts-roboto fonts-b612 woff2
)

# npm fetches the icon font; a machine that already has Node.js and npm (not from Debian's
# packages) keeps them, since Debian's npm would conflict with that Node.js.
if ! command -v npm >/dev/null 2>&1; then
  packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Tests check number handling under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  if [ -f /etc/locale.gen ]; then
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  fi
fi
