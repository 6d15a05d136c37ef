#!/usr/bin/env bash
# Builds orvik and runs its whole test suite: unit and end-to-end tests, the same again
# under the sanitizers, then the fuzzers for a bounded time each.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
"$top/tools/install-deps.sh" test

echo "== build and test"
cmake -S "$top" -B "$top/build-test" -DORVIK_WERROR=ON >/dev/null
cmake --build "$top/build-test" -j"$jobs"
ctest --test-dir "$top/build-test" --output-on-failure -j"$jobs" -LE fuzz

echo "== the same suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S "$top" -B "$top/build-sanitize" -DORVIK_SANITIZE=ON -DORVIK_BENCH=OFF >/dev/null
cmake --build "$top/build-sanitize" -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$top/build-sanitize" --output-on-failure -j"$jobs" -LE fuzz

if command -v clang++ >/dev/null 2>&1; then
  echo "== fuzz"
  cmake -S "$top" -B "$top/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ -DORVIK_FUZZ=ON \
    -DORVIK_TESTS=OFF -DORVIK_BENCH=OFF >/dev/null
  cmake --build "$top/build-fuzz" -j"$jobs"
  ctest --test-dir "$top/build-fuzz" --output-on-failure --no-tests=error -j"$jobs" -L fuzz
fi
echo "== all tests passed"
