#!/usr/bin/env bash
# Builds orvik, then builds the bundled student program with it as a student would,
# and runs the program it made.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/tools/install-deps.sh" run

cmake -S "$top" -B "$top/build" -DORVIK_TESTS=OFF -DORVIK_BENCH=OFF >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target orvik >/dev/null

# A student's own directory, outside the source tree, so the build leaves the tree clean.
work="$top/build/example"
rm -rf "$work" && mkdir -p "$work" && cp "$top/examples/mission1/mission1.adb" "$work/"
echo "\$ ORVIK_SOURCE=mission1.adb ORVIK_VERIFS=1 orvik"
status=0
(cd "$work" && ORVIK_SOURCE=mission1.adb ORVIK_VERIFS=1 "$top/build/driver/orvik") || status=$?
echo "orvik exited with status $status"
((status == 0)) || exit "$status"
echo "\$ ./mission1-exe"
"$work/mission1-exe"
