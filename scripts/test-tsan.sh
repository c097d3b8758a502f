#!/usr/bin/env bash
# Builds the tests of code that guards its data with locks into a separate build directory with
# ThreadSanitizer, and runs them: the data logger, the log decompressor's file readers, the record
# scan that writes series while blocks decode, and the aggregation manager's queries of several
# channels side by side.
# Debian's Qt is not instrumented, so these classes lock with the standard library's mutexes,
# which the sanitizer sees.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELLARIS_TSAN_BUILD_DIR:-$root/build-tsan}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(tst_datalogger tst_logdecompressor tst_recordscan tst_aggmanager)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLARIS_TSAN=ON \
    -DPELLARIS_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build" --parallel "${PELLARIS_JOBS:-$(nproc)}" --target "${targets[@]}"
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/tsan.supp}
cd "$build"
regex=$(IFS='|'; echo "^(${targets[*]})\$")
ctest --output-on-failure -j "${PELLARIS_JOBS:-$(nproc)}" -R "$regex"
