#!/usr/bin/env bash
# Builds the expression engine's libFuzzer target with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (or $PELLARIS_FUZZ_DIR) and runs it.
# Usage: scripts/fuzz-expression.sh [seconds, default 60] [extra libFuzzer arguments...]
# The engine uses the standard library only, so no Qt is needed here.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${PELLARIS_FUZZ_DIR:-$root/build-fuzz}
seconds=${1:-60}
shift || true
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -ffp-contract=off -fno-sanitize-recover=all \
  -fsanitize=fuzzer,address,undefined -I"$root/src/model/expression" \
  "$root"/src/model/expression/*.cpp "$root/tests/fuzz/fuzz_expression.cpp" -o "$out/fuzz_expression"
# A few seeds that reach every part of the language.
printf '%s' 'let a = x * 2; a > 1 ? math.Sqrt(a) : -a ** 2' > "$out/corpus/seed-let"
printf '%s' 'util.Piecewise(x, 0, 0, 1, 10, 2, 20) + util.Coalesce(dx, y, 3)' > "$out/corpus/seed-calls"
printf '%s' 'filter.LowPass(x, 2) and gen.Sine(1, 2, 3) or calc.Timer(x, y) // note' > "$out/corpus/seed-stateful"
printf '%s' '0x1F + 0b101 + .5e3 - PI + timeDelta + totalTime + previousResult' > "$out/corpus/seed-literals"
exec "$out/fuzz_expression" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 "$@" "$out/corpus"
