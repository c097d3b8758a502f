#!/usr/bin/env bash
# Builds the tests of the given test folders or tst_*.cpp files (default: the log-file readers)
# into a separate build directory with AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# them. The legacy data-log reader's test is named alone: its folder also holds the crash
# handler's test, which crashes on purpose.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELLARIS_SANITIZE_BUILD_DIR:-$root/build-sanitize}
folders=("$@")
[ ${#folders[@]} -gt 0 ] || folders=(tests/src/model/logfile tests/common/src/service/tst_legacydlf.cpp tests/common/src/service/tst_datalogger.cpp tests/common/src/presenter)
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLARIS_SANITIZE=ON \
    -DPELLARIS_BUILD_BENCHMARKS=OFF
fi
targets=()
for folder in "${folders[@]}"; do
  if [ -f "$root/$folder" ]; then
    targets+=("$(basename "$folder" .cpp)")
    continue
  fi
  for src in "$root/$folder"/tst_*.cpp; do
    targets+=("$(basename "$src" .cpp)")
  done
done
cmake --build "$build" --parallel "${PELLARIS_JOBS:-$(nproc)}" --target "${targets[@]}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
regex=$(IFS='|'; echo "^(${targets[*]})\$")
ctest --output-on-failure -j "${PELLARIS_JOBS:-$(nproc)}" -R "$regex"
