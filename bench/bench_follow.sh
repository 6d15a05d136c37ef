#!/usr/bin/env bash
# orvik-report --follow as the log grows: the time of one refresh after 100 new lines on a log of
# 1,000 entries and on one of LARGE (1,000,000 by default), with the page and the CSV files that sum
# up written (bench_follow: the median of five, with its parts), their ratio; then the time from a
# build's line appended to the large log to the page rewritten by a running
# `orvik-report --follow --every 1 --csv --html` (ten lines, a second or so apart: the median and the
# longest; the wait for the next tick, up to a second, is part of it). Prints figures; asserts
# nothing.
#
#   bench/bench_follow.sh BENCH_FOLLOW ORVIK_REPORT REPORT_LOG_GEN [LARGE]
#   (or: cmake --build BUILD --target bench_follow_run)
set -euo pipefail

usage='usage: bench_follow.sh BENCH_FOLLOW ORVIK_REPORT REPORT_LOG_GEN [LARGE]'
bench=$(realpath "${1:?$usage}")
report=$(realpath "${2:?$usage}")
gen=$(realpath "${3:?$usage}")
large=${4:-1000000}
work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-bench-follow.XXXXXX")
follow_pid=
cleanup() {
  if [ -n "$follow_pid" ]; then kill -TERM "$follow_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

"$gen" 1000 >"$work/small.log"
"$gen" "$large" >"$work/large.log"
cat "$work/large.log" >/dev/null # in the page cache
echo "one refresh after 100 new lines (bench_follow, median of 5):"
"$bench" "$work/out" "$work/small.log" "$work/large.log"

# The last build line of the log, appended again and again: a build as the lab makes them.
line=$(grep ' compile ' "$work/large.log" | tail -n 1)
"$report" --follow --every 1 --csv "$work/csv" --html "$work/page.html" "$work/large.log" >/dev/null 2>&1 &
follow_pid=$!
started=$(date +%s%N)
until [ -s "$work/page.html" ]; do sleep 0.05; done
printf 'first page of the large log after %d ms\n' $((($(date +%s%N) - started) / 1000000))
sleep 1.5
times=()
for _ in $(seq 1 10); do
  before=$(stat -c %i "$work/page.html")
  t0=$(date +%s%N)
  printf '%s\n' "$line" >>"$work/large.log"
  while [ "$(stat -c %i "$work/page.html")" = "$before" ]; do sleep 0.005; done
  times+=($((($(date +%s%N) - t0) / 1000000)))
  sleep "0.$((RANDOM % 9 + 1))"
done
kill -TERM "$follow_pid"
wait "$follow_pid" || true
follow_pid=
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
printf 'line appended to page rewritten (--every 1, %d entries): median %d ms, longest %d ms (%s)\n' "$large" \
  "$(sed -n 5p <<<"$sorted")" "$(tail -n 1 <<<"$sorted")" "$(tr '\n' ' ' <<<"$sorted" | sed 's/ $//')"
