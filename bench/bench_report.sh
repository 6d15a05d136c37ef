#!/usr/bin/env bash
# orvik-report against `wc -l` on the same generated usage log of N entries (1,000,000 by default,
# about a year of a course), each the best of five runs, and its peak memory on N and on N/10
# entries, and the cost of --anonymise (two readings of the log, every text searched for the
# logins and uids). Prints figures; asserts nothing. The ratio is of wall times; the CPU time is shown
# beside, as other work on a shared machine inflates the wall. Other builds of orvik-report named
# after N (an older one, say) are timed in the same run on the same log, for a comparison.
#
#   bench/bench_report.sh ORVIK_REPORT REPORT_LOG_GEN [N [OTHER_ORVIK_REPORT...]]
#   (or: cmake --build BUILD --target bench_report)
set -euo pipefail

usage='usage: bench_report.sh ORVIK_REPORT REPORT_LOG_GEN [N [OTHER_ORVIK_REPORT...]]'
report=$(realpath "${1:?$usage}")
gen=$(realpath "${2:?$usage}")
entries=${3:-1000000}
others=()
for other in "${@:4}"; do others+=("$(realpath "$other")"); done
work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-bench-report.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$gen" "$entries" >"$work/usage.log"
"$gen" $((entries / 10)) >"$work/small.log"
size=$(stat -c %s "$work/usage.log")
lines=$(wc -l <"$work/usage.log")

# best WALL-VAR CPU-VAR COMMAND...: the best wall time and the best CPU time (user and system)
# of five runs, in seconds. On a shared machine the CPU time is the steadier of the two.
best() {
  local wall_var=$1 cpu_var=$2 wall cpu best_wall= best_cpu=
  shift 2
  for _ in 1 2 3 4 5; do
    read -r wall cpu < <(/usr/bin/time -f '%e %U %S' "$@" 2>&1 >/dev/null | tail -n 1 | awk '{ print $1, $2 + $3 }')
    best_wall=$(awk -v a="$wall" -v b="${best_wall:-$wall}" 'BEGIN { print (a < b ? a : b) }')
    best_cpu=$(awk -v a="$cpu" -v b="${best_cpu:-$cpu}" 'BEGIN { print (a < b ? a : b) }')
  done
  printf -v "$wall_var" '%.2f' "$best_wall"
  printf -v "$cpu_var" '%.2f' "$best_cpu"
}
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }'; }
rate() { awk -v s="$size" -v t="$1" 'BEGIN { if (t > 0) printf "%.0f", s / t / 1e6; else print "-" }'; }

cat "$work/usage.log" >/dev/null  # in the page cache for every run
# wc -l is timed with a finer clock than /usr/bin/time's hundredths.
wc_ns=
for _ in 1 2 3 4 5; do
  t0=$(date +%s%N)
  wc -l "$work/usage.log" >/dev/null
  t=$(($(date +%s%N) - t0))
  if [ -z "$wc_ns" ] || [ "$t" -lt "$wc_ns" ]; then wc_ns=$t; fi
done
wc=$(awk -v n="$wc_ns" 'BEGIN { printf "%.3f", n / 1e9 }')
best summary summary_cpu "$report" "$work/usage.log"
best everything everything_cpu "$report" --csv "$work/csv" --html "$work/page.html" "$work/usage.log"
# --anonymise reads the log twice and looks for every login and uid in each text.
head -c 32 /dev/urandom >"$work/key"
best anonymised anonymised_cpu "$report" --anonymise --anonymise-key "$work/key" --csv "$work/csv" \
  --html "$work/page.html" "$work/usage.log"
other_rows=()
for other in "${others[@]}"; do
  best other_summary other_summary_cpu "$other" "$work/usage.log"
  best other_everything other_everything_cpu "$other" --csv "$work/csv" --html "$work/page.html" "$work/usage.log"
  other_rows+=("$other" "$other_summary" "$other_summary_cpu" "$other_everything" "$other_everything_cpu")
done

printf 'usage log: %d entries, %d lines, %.1f MB\n' "$entries" "$lines" "$(awk -v s="$size" 'BEGIN { print s / 1e6 }')"
printf '%-30s %8s %8s %8s %10s\n' 'command' 'wall s' 'CPU s' 'MB/s' 'x wc -l'
printf '%-30s %8s %8s %8s %10s\n' 'wc -l' "$wc" '' "$(rate "$wc")" 1.0
printf '%-30s %8s %8s %8s %10s\n' 'orvik-report (summary)' "$summary" "$summary_cpu" "$(rate "$summary")" \
  "$(ratio "$summary" "$wc")"
printf '%-30s %8s %8s %8s %10s\n' 'orvik-report --csv --html' "$everything" "$everything_cpu" "$(rate "$everything")" \
  "$(ratio "$everything" "$wc")"
printf '%-30s %8s %8s %8s %10s\n' '  --anonymise --csv --html' "$anonymised" "$anonymised_cpu" "$(rate "$anonymised")" \
  "$(ratio "$anonymised" "$wc")"
for ((i = 0; i < ${#other_rows[@]}; i += 5)); do
  printf '%s:\n' "${other_rows[i]}"
  printf '%-30s %8s %8s %8s %10s\n' '  (summary)' "${other_rows[i + 1]}" "${other_rows[i + 2]}" \
    "$(rate "${other_rows[i + 1]}")" "$(ratio "${other_rows[i + 1]}" "$wc")"
  printf '%-30s %8s %8s %8s %10s\n' '  --csv --html' "${other_rows[i + 3]}" "${other_rows[i + 4]}" \
    "$(rate "${other_rows[i + 3]}")" "$(ratio "${other_rows[i + 3]}" "$wc")"
done
# Hostile one-line logs: each shape made into a line of 128 KiB and of 1 MiB (the longest line
# read), 8 times the input; a ratio of times near 8 means a parse linear in the line, near 64 a
# quadratic one (anything under 10 is linear).
# line_of FILE BYTES HEAD REPEATED TAIL [SECOND]: one line of HEAD, REPEATED up to BYTES (up to
# half of them when SECOND is given, then SECOND up to BYTES), and TAIL.
line_of() {
  awk -v n="$2" -v head="$3" -v rep="$4" -v tail="$5" -v second="${6:-}" 'BEGIN {
    s = head; half = second == "" ? n : n / 2
    while (length(s) + length(rep) + length(tail) < half) s = s rep
    if (second != "") while (length(s) + length(second) + length(tail) < n) s = s second
    print s tail }' >"$1"
}
shapes=('anchors without a path||1##C#a#5# compile z|'
  'sizes whose actors never fit|1##C#a#5# compile /h/x| (1 bytes) a b| .. '
  'fault positions not at the end|1##C#a#5# regle 2 /h/x| (1 bytes) 3:4 b|'
  'one library named over and over|1##C#a#5# compile /h/m.adb (9 bytes) ecran|, ecran| ..   *OK*'
  'records, then sizes||1####1# compile || bytes) '
  'whole entries glued||1##C#a#5# compile /h/m.adb (9 bytes) e ..   *OK*|'
  'start-up error texts and records||Erreur avec la commande cd 1##C#a#5# compile /h (1 bytes) x|'
  'outcomes and records||  ..   *OK*1##C#|1##C#a#5# compile /h/m.adb (9 bytes) e ..   *OK*'
  'a directory of sizes and halves|1##C#a#5# compile /| (1 bytes) a .. |/m.adb (9 bytes)  ..   *OK*'
  'heads with long groups||1##xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx#|1##C#a#5# compile /h/m.adb (9 bytes)  ..   *OK*'
  'error lines glued after outcomes||1##C#a#5# erreur /h/m.adb (9 bytes) m.adb:1:2 3 x ..   *OK*|'
  'error records||1##C#a#5# erreur |')
# best_ms COMMAND...: the best wall time of five runs in milliseconds, timed finer than /usr/bin/time.
best_ms() {
  local t best=
  for _ in 1 2 3 4 5; do
    t=$(date +%s%N)
    "$@" >/dev/null
    t=$(($(date +%s%N) - t))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  awk -v n="$best" 'BEGIN { printf "%.1f", n / 1e6 }'
}
printf '%-36s %10s %10s %8s\n' 'one-line log' '128 KiB ms' '1 MiB ms' 'ratio'
for shape in "${shapes[@]}"; do
  IFS='|' read -r label head rep tail second <<<"$shape"
  line_of "$work/short.log" 131072 "$head" "$rep" "$tail" "$second"
  line_of "$work/long.log" 1048576 "$head" "$rep" "$tail" "$second"
  short=$(best_ms "$report" "$work/short.log")
  long=$(best_ms "$report" "$work/long.log")
  printf '%-36s %10s %10s %8s\n' "$label" "$short" "$long" "$(ratio "$long" "$short")"
done
printf 'peak memory: %s KiB on %d entries, %s KiB on %d entries\n' \
  "$(peak_kib "$report" "$work/usage.log")" "$entries" "$(peak_kib "$report" "$work/small.log")" $((entries / 10))
printf 'peak memory with --anonymise --csv --html: %s KiB on %d entries\n' \
  "$(peak_kib "$report" --anonymise --anonymise-key "$work/key" --csv "$work/csv" --html "$work/page.html" "$work/usage.log")" "$entries"
