#!/usr/bin/env bash
# Builds every libFuzzer target with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# into build-fuzz/ (or $PELLARIS_FUZZ_DIR), writes their seed corpora from our own writers, and
# runs each for RUNS executions (default 1,000,000). CI runs a short, fixed number.
# Usage: scripts/fuzz.sh [RUNS] [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${PELLARIS_FUZZ_DIR:-$root/build-fuzz}
runs=${1:-1000000}
shift || true
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPELLARIS_FUZZ=ON -DPELLARIS_BUILD_BENCHMARKS=OFF
fi
cmake --build "$build" --parallel "${PELLARIS_JOBS:-$(nproc)}" --target fuzz_all
seeds="$build/seeds"
rm -rf "$seeds"
"$build/bin/fuzz/pellaris-fuzz-seeds" "$seeds"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/bin/fuzz/fuzz_*; do targets+=("$(basename "$exe")"); done
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  # Inputs that once failed stay in the run as seeds.
  regressions=()
  [ -d "$root/tests/fuzz/regressions/$target" ] && regressions=("$root/tests/fuzz/regressions/$target")
  # Findings are kept as regression inputs beside the corpus.
  # A target's dictionary of keywords, where it has one, steers the mutations towards its syntax.
  dict=()
  [ -f "$root/tests/fuzz/$target.dict" ] && dict=("-dict=$root/tests/fuzz/$target.dict")
  if ! "$build/bin/fuzz/$target" "${dict[@]}" -runs="$runs" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
      -artifact_prefix="$build/findings-$target-" "$corpus" "$seeds/$target" "${regressions[@]}" > "$build/$target.log" 2>&1; then
    echo "fuzz: $target FAILED (see $build/$target.log)"
    tail -n 30 "$build/$target.log"
    status=1
  else
    echo "fuzz: $target: $(grep -Eo 'Done [0-9]+ runs' "$build/$target.log" | tail -n 1)"
  fi
done
exit $status
