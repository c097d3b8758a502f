#!/usr/bin/env bash
# Builds every test into a separate build directory with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the whole suite (or the tests matching the CTest regular
# expression given as the first argument) under a virtual display. The layers are shared libraries
# there: linked statically, each of the ~260 instrumented test programs carries its own copy of
# them, over 20 GB in all.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELLARIS_SANITIZE_BUILD_DIR:-$root/build-sanitize}
pattern=${1:-}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLARIS_SANITIZE=ON -DPELLARIS_SHARED_LAYERS=ON \
    -DPELLARIS_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build" --parallel "${PELLARIS_JOBS:-$(nproc)}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Leaks inside system libraries we do not build are listed, with why, in the suppressions file.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan-suppressions.txt:print_suppressions=0}
# Under the virtual display Qt loads Mesa's GL driver and unloads it at exit; a block the driver
# still holds then shows as a leak from an unknown module, which no suppression can name. Loaded
# from the start, the driver stays, and what it holds stays reachable.
dri=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
if [ -f "$dri" ]; then
  export LD_PRELOAD="$dri${LD_PRELOAD:+:$LD_PRELOAD}"
  ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
fi
cd "$build"
args=(--output-on-failure -j "${PELLARIS_JOBS:-$(nproc)}")
[ -n "$pattern" ] && args+=(-R "$pattern")
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" ctest "${args[@]}"
fi
exec ctest "${args[@]}"
