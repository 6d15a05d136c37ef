# orvik-report --follow on logs that grow while it runs: lines appended, a line written in two
# goes, the log rotated by a rename (its writer still at the old file a while) and truncated in place
# after a copy; what it finally writes equals what a plain run over the same lines writes, and no
# line is lost or read twice. The outputs rewritten at each refresh are never seen half made by a
# reader polling them; SIGTERM leaves whole files and no temporary file, and what a killed run left
# is removed at the next start. On a terminal (under script), the summary is redrawn in place and
# fits 100 columns by 40 lines.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_REPORT_BIN:?ORVIK_REPORT_BIN must name the orvik-report program}"

# gen_lines FIRST COUNT: lines FIRST to FIRST+COUNT-1 of a course's log from 2024-03-04 on, 12
# students in 3 groups at 5 exercises, 7 seconds apart: builds ok or failed, fault lines, and
# compiler-error lines each before its failed build.
gen_lines() {
  awk -v first="$1" -v count="$2" 'BEGIN {
    for (i = first; i < first + count; i++) {
      s = i % 12; x = int(i / 12) % 5; t = 8 * 3600 + i * 7
      stamp = sprintf("2024-03-%02d--%02d:%02d:%02d", 4 + int(t / 86400), int(t / 3600) % 24, int(t / 60) % 60, t % 60)
      head = sprintf("%d#%s#G%d#eleve%d#%d# ", 513679000 + i * 7, stamp, s % 3, s, 3000 + s)
      path = sprintf("/home/eleve%d/td%d/p%d.adb (%d bytes)", s, x, x, 100 + i % 50)
      r = (i * 7919) % 10
      if (r == 0) {
        printf "%sregle %d %s %d:1\n", head, 1 + i % 7, path, 3 + i % 9
      } else if (r < 4) {
        printf "%serreur %s p%d.adb:%d:4 1 \"X%d\" is undefined\n", head, path, x, 2 + i % 5, i % 3
        printf "%scompile %s ecran ..   *ERREUR* 1\n", head, path
      } else {
        printf "%scompile %s ecran, tarvo ..   *OK*\n", head, path
      }
    }
  }'
}

follow_pid=
# start_follow ARG...: orvik-report --follow --every 1 ARG... in $case_dir, in the background, its
# output in $case_dir/out; waits for its first page.
start_follow() {
  (cd "$case_dir" && exec env -i PATH="$e2e_path" HOME="$case_home" "$ORVIK_REPORT_BIN" --follow --every 1 "$@") \
    >"$case_dir/out" 2>"$case_dir/err" &
  follow_pid=$!
  wait_for "the first page" test -s "$case_dir/page.html"
}

# stop_follow: SIGTERM, then its exit status in $status.
stop_follow() {
  kill -TERM "$follow_pid"
  wait "$follow_pid"
  status=$?
}

# refreshed: waits until the page is rewritten with what came since.
refreshed() {
  local before
  before=$(stat -c %Y.%N "$case_dir/page.html" 2>/dev/null)
  sleep 1.2
  wait_for 'a refresh' test "$(stat -c %Y.%N "$case_dir/page.html" 2>/dev/null)" != "$before"
}

# tick: waits past the next tick of a run with --every 1, which refreshes only when lines came.
tick() {
  sleep 1.5
}

# poll_outputs COUNT: reads the page and the summing CSV files COUNT times, and writes to
# $case_dir/torn each one found without its end.
poll_outputs() {
  local i f
  for i in $(seq 1 "$1"); do
    [ "$(tail -c 8 "$case_dir/page.html" | tr -d '\n')" = '</html>' ] || echo "page.html, read $i" >>"$case_dir/torn"
    for f in stuck students exercises groups progress skipped; do
      [ -f "$case_dir/csv/$f.csv" ] || continue
      [ "$(tail -c 2 "$case_dir/csv/$f.csv" | od -An -c | tr -d ' ')" = '\r\n' ] || echo "$f.csv, read $i" >>"$case_dir/torn"
    done
    sleep 0.02
  done
}

# compare_with_batch ALL-LINES: runs orvik-report on ALL-LINES into batch/, and compares every CSV
# file but stuck.csv (judged at another now) and the figures of the summary with what the follow
# run wrote last.
compare_with_batch() {
  run_orvik "$case_dir" -- "$ORVIK_REPORT_BIN" --stuck-attempts 1000000 --csv batch "$1"
  expect_status 0
  local f
  for f in "$case_dir"/batch/*.csv; do
    f=${f##*/}
    [ "$f" = stuck.csv ] && continue
    cmp -s "$case_dir/batch/$f" "$case_dir/csv/$f" ||
      fail "$f differs from a plain run's: $(diff "$case_dir/batch/$f" "$case_dir/csv/$f" | head -n 6)"
  done
  [ "$(ls "$case_dir/batch" | wc -l)" = "$(ls "$case_dir/csv" | wc -l)" ] || fail "files: $(ls "$case_dir/csv")"
  # The headline and what was skipped: the lists may show a row less, the line of the last line read
  # taking its place.
  local figures='^(Period|Attempts|Students|Skipped): |^ {11}[^ ]'
  grep -E "$figures" "$case_dir/out" >"$case_dir/batch-summary"
  awk '/^Refresh / { text = ""; next } { text = text $0 "\n" } END { printf "%s", text }' "$case_dir/follow-out" |
    grep -E "$figures" >"$case_dir/follow-summary"
  [ "$(wc -l <"$case_dir/batch-summary")" -ge 5 ] || fail "the summary: $(cat "$case_dir/out")"
  cmp -s "$case_dir/batch-summary" "$case_dir/follow-summary" ||
    fail "the last summary differs: $(diff "$case_dir/batch-summary" "$case_dir/follow-summary" | head -n 8)"
}

begin_case 'rotations by rename and by copytruncate, a line in two writes: every line once, as a plain run'
log=$case_dir/log
gen_lines 0 100 >"$log"
start_follow --stuck-attempts 1000000 --csv csv --html page.html log
poll_outputs 200 &
poller=$!
gen_lines 100 50 >>"$log"
refreshed
gen_lines 150 20 >>"$log" # not read yet when the log is renamed
mv "$log" "$log.1"
gen_lines 170 10 >>"$log.1" # its writer still has the old file open
gen_lines 180 50 >"$log"
refreshed
gen_lines 230 1 >"$case_dir/line"
head -c 40 "$case_dir/line" >>"$log"
tick
tail -c +41 "$case_dir/line" >>"$log"
refreshed
# copytruncate: copied, then emptied in place.
cp "$log" "$log.2"
: >"$log"
tick
gen_lines 231 49 >>"$log"
refreshed
wait "$poller"
stop_follow
expect_status 0
[ -s "$case_dir/err" ] && fail "standard error: $(head -n 3 "$case_dir/err")"
[ -e "$case_dir/torn" ] && fail "outputs read without their end: $(head -n 3 "$case_dir/torn")"
{ ls -A "$case_dir"; ls -A "$case_dir/csv"; } | grep -q '^\.' && fail "temporary files left: $(ls -A "$case_dir/csv")"
[ "$(grep -c '^Refresh ' "$case_dir/out")" -ge 6 ] || fail "$(grep -c '^Refresh ' "$case_dir/out") refreshes"
mv "$case_dir/out" "$case_dir/follow-out"
gen_lines 0 280 >"$case_dir/all.log"
[ "$(($(wc -l <"$case_dir/csv/attempts.csv") - 1))" = 280 ] || fail "$(wc -l <"$case_dir/csv/attempts.csv") rows in attempts.csv"
compare_with_batch all.log
end_case

begin_case 'SIGTERM during a refresh: whole files, no temporary file, every line appended in attempts.csv once'
log=$case_dir/log
# A large class makes refreshes long: the benchmarks' generator when the build has it.
if [ -n "${ORVIK_REPORT_LOG_GEN:-}" ]; then
  "$ORVIK_REPORT_LOG_GEN" 100000 >"$log"
else
  gen_lines 0 30000 >"$log"
fi
start_follow --stuck-attempts 1000000 --csv csv --html page.html log
poll_outputs 200 &
poller=$!
for k in $(seq 0 9); do
  gen_lines $((30000 + k * 10)) 10 >>"$log"
  sleep 0.3
done
# The signal as soon as an output's temporary file is seen, while a refresh writes it.
gen_lines 30100 10 >>"$log"
shopt -s nullglob dotglob
seen=
for _ in $(seq 1 100000); do
  written=("$case_dir"/.page.html.* "$case_dir"/csv/.{stuck,students,exercises,groups,hosts,progress,identities,skipped}.csv.*)
  if [ ${#written[@]} -gt 0 ]; then
    seen=${written[0]##*/}
    break
  fi
done
shopt -u nullglob dotglob
if [ -n "$seen" ]; then
  printf '  SIGTERM sent while %s was being written\n' "$seen"
else
  printf '  no refresh was caught writing: SIGTERM sent after it\n'
fi
stop_follow
expect_status 0
wait "$poller"
[ -e "$case_dir/torn" ] && fail "outputs read without their end: $(head -n 3 "$case_dir/torn")"
{ ls -A "$case_dir"; ls -A "$case_dir/csv"; } | grep -q '^\.' && fail "temporary files left: $(ls -A "$case_dir" "$case_dir/csv")"
[ "$(tail -c 8 "$case_dir/page.html" | tr -d '\n')" = '</html>' ] || fail 'the page has no end'
grep -q '<meta http-equiv="refresh" content="1">' "$case_dir/page.html" || fail 'the page does not refresh itself'
grep -q '<dt>last line read</dt>' "$case_dir/page.html" || fail 'the page does not say when the last line was read'
mv "$case_dir/out" "$case_dir/follow-out"
compare_with_batch log
end_case

begin_case 'what a killed run left is removed at the next start, and nothing else'
log=$case_dir/log
gen_lines 0 20 >"$log"
mkdir "$case_dir/csv"
for f in .page.html.AbCdEfGh1234 csv/.stuck.csv.a1b2c3d4e5f6 csv/.attempts.csv.ZZZZZZZZZZZZ; do
  echo half >"$case_dir/$f"
done
for f in .page.html.short .page.html.AbCdEfGh12345 .other csv/.notes.csv.a1b2c3d4e5f6 csv/stuck.csv.a1b2c3d4e5f6; do
  echo kept >"$case_dir/$f"
done
start_follow --csv csv --html page.html log
stop_follow
expect_status 0
(cd "$case_dir" && { ls -A; ls -A csv; } | grep '^\.' | LC_ALL=C sort) >"$case_dir/left"
expect_text 'dot files left' "$(lines .notes.csv.a1b2c3d4e5f6 .other .page.html.AbCdEfGh12345 .page.html.short)
" "$case_dir/left"
[ -f "$case_dir/csv/stuck.csv.a1b2c3d4e5f6" ] || fail 'a file not named as a temporary one was removed'
end_case

begin_case 'a log that has not grown for 10 minutes is said to be so, until a line comes'
log=$case_dir/log
gen_lines 0 20 >"$log"
touch -d '11 minutes ago' "$log"
start_follow --html page.html log
wait_for 'the first refresh line' grep -q '^Refresh' "$case_dir/out"
grep -q '^Refresh [0-9: -]*; last line read [0-9: -]*: the log has not grown for 10 minutes$' "$case_dir/out" ||
  fail "the refresh: $(grep '^Refresh' "$case_dir/out")"
grep -q '<dt>last line read</dt><dd>[0-9: -]* (local time): the log has not grown for 10 minutes</dd>' "$case_dir/page.html" ||
  fail "the page: $(grep -o '<dt>last line read.*' "$case_dir/page.html")"
gen_lines 20 1 >>"$log"
refreshed
grep -q 'has not grown' "$case_dir/page.html" && fail "the page: $(grep -o '<dt>last line read.*' "$case_dir/page.html")"
stop_follow
expect_status 0
grep '^Refresh' "$case_dir/out" | tail -n 1 | grep -q '; last line read [0-9: -]*$' ||
  fail "the last refresh: $(grep '^Refresh' "$case_dir/out" | tail -n 1)"
tail -n 45 "$case_dir/out" | grep -q '^Following: last line read [0-9: -]*$' ||
  fail "the last summary: $(grep '^Following' "$case_dir/out" | tail -n 1)"
end_case

begin_case 'SIGINT and SIGHUP end it as SIGTERM does; standard input is followed too, through its end'
for signal in INT HUP; do
  rm -rf "$case_dir/csv" "$case_dir/page.html"
  # A pipe whose writer ends half way: what came is read, and following goes on until the signal.
  { gen_lines 0 40; sleep 1.5; gen_lines 40 40; } |
    (cd "$case_dir" && exec env -i PATH="$e2e_path" HOME="$case_home" "$ORVIK_REPORT_BIN" --follow --every 1 \
      --csv csv --html page.html -) >"$case_dir/out" 2>"$case_dir/err" &
  follow_pid=$!
  wait_for "the first page" test -s "$case_dir/page.html"
  sleep 3
  kill -"$signal" "$follow_pid"
  wait "$follow_pid"
  status=$?
  expect_status 0
  [ "$(($(wc -l <"$case_dir/csv/attempts.csv") - 1))" = 80 ] ||
    fail "SIG$signal: $(wc -l <"$case_dir/csv/attempts.csv") lines in attempts.csv"
  grep -q '^Read:      standard input;' "$case_dir/out" || fail "SIG$signal: $(grep '^Read' "$case_dir/out")"
  { ls -A "$case_dir"; ls -A "$case_dir/csv"; } | grep -q '^\.' && fail "SIG$signal: temporary files left"
done
end_case

begin_case '--anonymise: names learnt as new students come, the same pseudonyms as a plain run'
log=$case_dir/log
head -c 32 /dev/urandom >"$case_dir/key"
gen_lines 0 30 >"$log"
start_follow --anonymise --anonymise-key key --stuck-attempts 1000000 --csv csv --html page.html log
# New students, whose logins stand in other students' texts too.
gen_lines 30 30 | sed 's/eleve/nouveau/g; s/#G\([0-9]\)#/#G\1-nouveau0#/' >>"$log"
refreshed
grep -q 'nouveau\|eleve' "$case_dir/page.html" && fail "a login on the page: $(grep -o '[a-z]*\(nouveau\|eleve\)[0-9]*' "$case_dir/page.html" | head -n 3)"
stop_follow
expect_status 0
mv "$case_dir/out" "$case_dir/follow-out"
cat "$log" >"$case_dir/all.log"
run_orvik "$case_dir" -- "$ORVIK_REPORT_BIN" --anonymise --anonymise-key key --stuck-attempts 1000000 --csv batch all.log
expect_status 0
for f in attempts builds errors groups students progress; do
  cmp -s "$case_dir/batch/$f.csv" "$case_dir/csv/$f.csv" ||
    fail "$f.csv differs from a plain run's: $(diff "$case_dir/batch/$f.csv" "$case_dir/csv/$f.csv" | head -n 4)"
done
grep -q 'nouveau\|eleve' "$case_dir/csv/attempts.csv" "$case_dir/csv/groups.csv" && fail 'a login in the CSV files'
end_case

begin_case 'options: --every from 1 to 3600 and only with --follow; a compressed log is not followed'
log=$case_dir/log
gen_lines 0 5 >"$log"
gzip -k "$log"
for args in '--every 5 log' '--follow --every 0 log' '--follow --every 3601 log' '--follow --every x log' \
  '--follow log.gz'; do
  # shellcheck disable=SC2086
  run_orvik "$case_dir" -- timeout 10 "$ORVIK_REPORT_BIN" $args
  expect_status 2
  [ "$(wc -l <"$case_dir/err")" = 1 ] || fail "$args: $(cat "$case_dir/err")"
done
grep -q 'compressed' "$case_dir/err" || fail "log.gz: $(cat "$case_dir/err")"
end_case

begin_case 'on a terminal: the summary redrawn in place, each screen within 100 columns and 40 lines'
if ! command -v script >/dev/null; then
  echo '  script (util-linux) is not installed: this case is skipped'
else
  log=$case_dir/log
  gen_lines 0 200 >"$log"
  (cd "$case_dir" && exec env -i PATH="$e2e_path" HOME="$case_home" TERM=xterm \
    script -qfec "$ORVIK_REPORT_BIN --follow --every 1 log" "$case_dir/typescript") >/dev/null 2>&1 </dev/null &
  script_pid=$!
  wait_for 'the first screen' grep -q 'Attempts:' "$case_dir/typescript"
  gen_lines 200 30 >>"$log"
  sleep 2.5
  report_pid=$(pgrep -P "$script_pid" | head -n 1)
  # script runs the command through a shell, which may or may not exec it.
  child=$(pgrep -P "$report_pid" | head -n 1)
  [ -n "$child" ] && report_pid=$child
  kill -TERM "$report_pid"
  wait "$script_pid"
  # Each screen, the text after a clear (made a form feed), without the carriage returns the
  # terminal adds.
  sed -e 's/\x1b\[H\x1b\[2J/\f/g' -e '/^Script done on /d' "$case_dir/typescript" >"$case_dir/screens"
  screens=$(tr -cd '\f' <"$case_dir/screens" | wc -c)
  [ "$screens" -ge 3 ] || fail "$screens screens drawn"
  awk -v RS='\f' 'NR > 1 {
      n = split($0, line, "\n"); lines = 0
      for (i = 1; i <= n; i++) {
        sub(/\r$/, "", line[i])
        if (line[i] != "") lines = i
        if (length(line[i]) > 100) print "screen " NR - 1 ": a line of " length(line[i])
      }
      if (lines > 40) print "screen " NR - 1 ": " lines " lines"
    }' "$case_dir/screens" >"$case_dir/too-big" || fail 'the screens could not be read'
  [ -s "$case_dir/too-big" ] && fail "$(head -n 3 "$case_dir/too-big")"
  tail -c 3000 "$case_dir/typescript" | grep -q 'Attempts:  2[0-9][0-9]:' || fail 'the last screen lacks the lines appended'
fi
end_case

finish_tests
