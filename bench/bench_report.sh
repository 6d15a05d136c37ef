#!/usr/bin/env bash
# orvik-report against `wc -l` on the same generated usage log of N entries (1,000,000 by default,
# about a year of a course), each the best wall time of three runs, and its peak memory on N and
# on N/10 entries, which must be about the same. Prints figures; asserts nothing.
#
#   bench/bench_report.sh ORVIK_REPORT REPORT_LOG_GEN [N]   (or: cmake --build BUILD --target bench_report)
set -euo pipefail

report=$(realpath "${1:?usage: bench_report.sh ORVIK_REPORT REPORT_LOG_GEN [N]}")
gen=$(realpath "${2:?usage: bench_report.sh ORVIK_REPORT REPORT_LOG_GEN [N]}")
entries=${3:-1000000}
work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-bench-report.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$gen" "$entries" >"$work/usage.log"
"$gen" $((entries / 10)) >"$work/small.log"
size=$(stat -c %s "$work/usage.log")
lines=$(wc -l <"$work/usage.log")

# best SECONDS-VAR COMMAND...: the best wall time of three runs, in seconds.
best() {
  local var=$1 t0 t1 elapsed best_ns=
  shift
  for _ in 1 2 3; do
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    elapsed=$((t1 - t0))
    if [ -z "$best_ns" ] || [ "$elapsed" -lt "$best_ns" ]; then best_ns=$elapsed; fi
  done
  printf -v "$var" '%d.%03d' $((best_ns / 1000000000)) $((best_ns / 1000000 % 1000))
}
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }'; }
rate() { awk -v s="$size" -v t="$1" 'BEGIN { if (t > 0) printf "%.0f", s / t / 1e6; else print "-" }'; }

cat "$work/usage.log" >/dev/null  # in the page cache for every run
best wc wc -l "$work/usage.log"
best summary "$report" "$work/usage.log"
best everything "$report" --csv "$work/csv" --html "$work/page.html" "$work/usage.log"

printf 'usage log: %d entries, %d lines, %.1f MB\n' "$entries" "$lines" "$(awk -v s="$size" 'BEGIN { print s / 1e6 }')"
printf '%-44s %8s s %6s MB/s %8s\n' 'command' 'wall' '' 'x wc -l'
printf '%-44s %8s s %6s MB/s %8s\n' 'wc -l' "$wc" "$(rate "$wc")" 1.0
printf '%-44s %8s s %6s MB/s %8s\n' 'orvik-report (summary)' "$summary" "$(rate "$summary")" "$(ratio "$summary" "$wc")"
printf '%-44s %8s s %6s MB/s %8s\n' 'orvik-report --csv --html' "$everything" "$(rate "$everything")" \
  "$(ratio "$everything" "$wc")"
printf 'peak memory: %s KiB on %d entries, %s KiB on %d entries\n' \
  "$(peak_kib "$report" "$work/usage.log")" "$entries" "$(peak_kib "$report" "$work/small.log")" $((entries / 10))
