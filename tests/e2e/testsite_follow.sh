# orvik-report --follow while real orvik builds (the test site's, with a stub gnatmake) go into the
# log: a student failing four times over on one exercise appears among the students stuck, in
# stuck.csv and on the page, with the exercise, the lab machine and the attempts, and leaves the
# list with a success; after SIGTERM, attempts.csv holds each build once. The same through the real
# rsyslogd of a lab machine and a central host, following the central host's file.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_REPORT_BIN:?ORVIK_REPORT_BIN must name the orvik-report program}"
use_testsite
source "$(dirname "$0")/syslog_lib.sh"
: "${ORVIK_TESTSITE_SYSLOG_BIN:?}" "${ORVIK_TESTSITE_SYSLOG_SOCKET:?}"
stub_site_script

follow_pid=
# start_follow LOG ARG...: orvik-report --follow --every 1 on LOG in the background, writing
# csv/ and page.html in $case_dir; waits for its first page.
start_follow() {
  local followed=$1
  shift
  (cd "$case_dir" && exec env -i PATH="$e2e_path" HOME="$case_home" "$ORVIK_REPORT_BIN" --follow --every 1 \
    --csv csv --html page.html "$@" "$followed") >"$case_dir/out" 2>"$case_dir/err" &
  follow_pid=$!
  wait_for "the first page" test -s "$case_dir/page.html"
}

# What a wait that timed out adds to its failure: the students stuck.
wait_context() { printf '; stuck.csv: %s' "$(tr '\r\n' '  ' <"$case_dir/csv/stuck.csv" 2>/dev/null)"; }

# stuck_row LOGIN: the row of LOGIN in stuck.csv, without its uid and date: login, group, host,
# exercise, attempts, last.
stuck_row() {
  tr -d '\r' <"$case_dir/csv/stuck.csv" | awk -F, -v login="$1" 'NR == 1 {
      for (i = 1; i <= NF; i++) col[$i] = i
      next
    }
    $col["login"] == login { print $col["login"] "," $col["group"] "," $col["host"] "," $col["exercise"] "," $col["attempts"] "," $col["last"] }'
}
has_stuck_row() { [ "$(stuck_row "$1")" = "$2" ]; }
no_stuck_row() { [ -f "$case_dir/csv/stuck.csv" ] && [ -z "$(stuck_row "$1")" ]; }

# build PROGRAM LOGIN STATUS: one build of td3/mission1.adb by LOGIN, gnatmake ending with STATUS.
build() {
  echo "$3" >"$case_dir/status"
  (cd "$case_dir" && env -i PATH="$case_dir/bin:$e2e_path" HOME="$case_home" USER="$2" \
    ORVIK_SOURCE=td3/mission1.adb "$1") >/dev/null 2>&1
}

# prepare: the stub gnatmake, ending with the status in $case_dir/status, and the exercise.
prepare() {
  mkdir "$case_dir/bin" "$case_dir/td3"
  printf '#!/bin/sh\nexit "$(cat %s/status)"\n' "$case_dir" >"$case_dir/bin/gnatmake"
  chmod +x "$case_dir/bin/gnatmake"
  printf 'x\nc\n' >"$case_home/.xdataz"
  printf 'with Ecran;\nprocedure Mission1 is\nbegin\n   null;\nend Mission1;\n' >"$case_dir/td3/mission1.adb"
}

# the page's table of the students stuck, one row a line.
stuck_table() {
  sed -n '/<table id="stuck">/,/<\/table>/p' "$case_dir/page.html"
}
# on_page PATTERN / off_page PATTERN: the stuck table has a line matching PATTERN, or none.
on_page() { stuck_table | grep -q "$1"; }
off_page() { ! stuck_table | grep -q "$1"; }

begin_case 'the test site: stuck after four failures for ten minutes, at the exercise, until a success'
rm -f "$log" "$incident"
prepare
build "$ORVIK_TESTSITE_BIN" alice 1
build "$ORVIK_TESTSITE_BIN" bob 0
# Alice's first failure, as if twelve minutes ago: its time offset and date set back.
back=$(($(date +%s) - 720))
sed -i -E "1s/^-?[0-9]+#[^#]*#/$((back - 1195851500))#$(date -d "@$back" +%Y-%m-%d--%H:%M:%S)#/" "$log"
group=$(head -n 1 "$log" | cut -d'#' -f3)
start_follow "$log" --stuck-attempts 4
build "$ORVIK_TESTSITE_BIN" alice 1
build "$ORVIK_TESTSITE_BIN" alice 1
sleep 1.5
no_stuck_row alice || fail "stuck after 3 failures: $(stuck_row alice)"
build "$ORVIK_TESTSITE_BIN" alice 1
wait_for 'alice in stuck.csv' has_stuck_row alice "alice,$group,,td3/mission1.adb,4,1"
# The page is written just after the CSV files.
wait_for 'alice on the page' on_page '<td class="text">alice</td>'
on_page '<td class="text">td3/mission1.adb</td><td class="text">[0-9:-]*</td><td>1[23]</td><td>4</td><td class="text">1</td>' ||
  fail "the page's stuck row: $(stuck_table | grep alice)"
no_stuck_row bob || fail "bob is stuck: $(stuck_row bob)"
build "$ORVIK_TESTSITE_BIN" alice 0
wait_for 'alice out of stuck.csv' no_stuck_row alice
wait_for 'alice off the page' off_page alice
kill -TERM "$follow_pid"
wait "$follow_pid"
status=$?
expect_status 0
[ -s "$case_dir/err" ] && fail "standard error: $(head -n 3 "$case_dir/err")"
tr -d '\r' <"$case_dir/csv/attempts.csv" | tail -n +2 | cut -d, -f4,9,10 | LC_ALL=C sort >"$case_dir/attempts"
capture expected lines 'alice,td3/mission1.adb,failed' 'alice,td3/mission1.adb,failed' 'alice,td3/mission1.adb,failed' \
  'alice,td3/mission1.adb,failed' 'alice,td3/mission1.adb,ok' 'bob,td3/mission1.adb,ok'
expect_text 'attempts.csv' "$expected" "$case_dir/attempts"
ls -A "$case_dir" "$case_dir/csv" | grep -q '^\.' && fail "temporary files left: $(ls -A "$case_dir/csv")"
# Each refresh appended the line of now, counting the builds made while following: alice stuck
# after her fourth failure, then her success; the first failure, twelve minutes back, is in the
# last 20 minutes.
grep -qx 'Now, last 20 min: 5 attempts, 1 OK, 4 failed, 0 refused, 2 students' "$case_dir/out" ||
  fail "no refresh saw alice's four failures: $(grep '^Now' "$case_dir/out" | sort | uniq -c)"
[ "$(grep '^Now' "$case_dir/out" | tail -n 1)" = 'Now, last 20 min: 6 attempts, 2 OK, 4 failed, 0 refused, 2 students' ] ||
  fail "the last line of now: $(grep '^Now' "$case_dir/out" | tail -n 1)"
end_case

begin_case "a central syslog host's file, written by rsyslogd: stuck at lab-pc-12"
rm -f "$log" "$incident"
prepare
start_central local3
start_lab "$ORVIK_TESTSITE_SYSLOG_SOCKET" lab-pc-12 "$central_port"
build "$ORVIK_TESTSITE_SYSLOG_BIN" carol 1
wait_for_lines "$central_file" 1 || fail 'no line at the central host'
group=$(sed -E 's/^.*orvik\[[0-9]+\]: //' "$central_file" | head -n 1 | cut -d'#' -f3)
start_follow "$central_file" --stuck-after 0 --stuck-attempts 4
for _ in 1 2; do build "$ORVIK_TESTSITE_SYSLOG_BIN" carol 2; done
wait_for_lines "$central_file" 3 || fail 'the builds did not reach the central host'
sleep 1.5
no_stuck_row carol || fail "stuck after 3 failures: $(stuck_row carol)"
build "$ORVIK_TESTSITE_SYSLOG_BIN" carol 2
wait_for 'carol in stuck.csv' has_stuck_row carol "carol,$group,lab-pc-12,td3/mission1.adb,4,2"
wait_for 'carol at lab-pc-12 on the page' on_page '<td class="text">carol</td>.*<td class="text">lab-pc-12</td>'
build "$ORVIK_TESTSITE_SYSLOG_BIN" carol 0
wait_for 'carol out of stuck.csv' no_stuck_row carol
kill -TERM "$follow_pid"
wait "$follow_pid"
status=$?
expect_status 0
[ "$(tail -n +2 "$case_dir/csv/attempts.csv" | grep -c ',lab-pc-12')" = 5 ] ||
  fail "attempts.csv: $(tr '\r\n' '  ' <"$case_dir/csv/attempts.csv")"
stop_lab
stop_central
end_case

finish_tests
