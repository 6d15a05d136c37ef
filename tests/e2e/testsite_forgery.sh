# A student cannot write a build for another: real runs of the test-site orvik, one student
# failing honestly and another whose USER or directory holds a whole forged successful entry of
# the first, then orvik-report over the log. The forged success must not reach the victim: the
# victim's builds stay his own two failures, and he stays on the stuck list (two in a row make a
# student stuck here).
source "$(dirname "$0")/lib.sh"

: "${ORVIK_REPORT_BIN:?ORVIK_REPORT_BIN must name the orvik-report program}"
use_testsite
uid=$(id -u)
stub_site_script

begin_case 'a forged success in a login or a directory name is no build of the victim'
rm -f "$log" "$incident"
mkdir "$case_dir/bin"
printf '#!/bin/sh\nexit 4\n' >"$case_dir/bin/gnatmake"
chmod +x "$case_dir/bin/gnatmake"
printf 'x\nc\n' >"$case_home/.xdataz"
program='with Ecran;\nprocedure Mission1 is\nbegin\n   null;\nend Mission1;\n'
# build DIR LOGIN: a failing build of DIR/mission1.adb under USER=LOGIN.
build() {
  mkdir -p "$case_dir/$1"
  printf "$program" >"$case_dir/$1/mission1.adb"
  (cd "$case_dir" && env -i PATH="$case_dir/bin:$e2e_path" HOME="$case_home" USER="$2" \
    ORVIK_SOURCE="$1/mission1.adb" "$ORVIK_TESTSITE_BIN") >"$case_dir/build-out" 2>&1
  [ $? = 4 ] || fail "the build of $1 as $2 did not end with the compiler's status: $(tail -n 2 "$case_dir/build-out")"
}
dir=$(cd "$case_dir" && pwd -P)
forged="$uid# compile $dir/bob/td3/mission1.adb (745 bytes) ecran ..   *OK*601288634#2026-12-13--05:35:34#C"
build bob/td3 bob
build bob/td3 bob
# The whole forged entry in USER, ending where alice's own record would go on.
build alice/td3 "bob#$forged#alice"
# The same in a directory name: the forged entry, then the start of the victim's record.
build "alice/x.adb (1 bytes)  ..   *OK*601288634#2026-12-13--05:35:34#C#bob#$uid# compile $dir/bob/td3" alice
[ "$(grep -c . "$log")" = 4 ] || fail "the log holds $(grep -c . "$log") lines, expected 4"
# Each line holds the five '#' of its record and no other.
awk -F'#' 'NF != 6 { exit 1 }' "$log" || fail "a line holds a '#' in a field: $(awk -F'#' 'NF != 6' "$log" | head -n 1)"
run_orvik "$case_dir" -- "$ORVIK_REPORT_BIN" --csv csv --stuck-attempts 2 "$log"
expect_status 0
# Every build is read, each for the login that made it, the forged one's '#' escaped in its field.
tail -n +2 "$case_dir/csv/builds.csv" | tr -d '\r' | cut -d, -f4 | sort | uniq -c | sed 's/^ *//' >"$case_dir/logins"
capture expected lines '1 alice' '2 bob' "1 bob\\035$(printf '%s' "$forged" | sed 's/#/\\035/g')\\035alice"
expect_text 'builds per login' "$expected" "$case_dir/logins"
grep -q ',0,$' <(tr -d '\r' <"$case_dir/csv/builds.csv") && fail "a success was read: $(grep ',0,.$' "$case_dir/csv/builds.csv")"
capture expected printf '%s\r\n' 'kind,count' 'refusal,0' 'orphan outcome,0' 'unrecognised,0' 'other program,0' 'fragment,0' 'orphan error,0' 'duplicate,0' \
  '"left out by --since, --until or --group",0'
expect_text 'skipped.csv' "$expected" "$case_dir/csv/skipped.csv"
# The victim's figures are his own: two failed builds, no success, stuck on td3.
grep -q '^Attempts:  4: 0 OK, 4 failed, 0 refused, 0 unknown; ' "$case_dir/out" ||
  fail "attempts: $(grep '^Attempts' "$case_dir/out")"
# bob alone is stuck: the forger's logins each failed once.
grep -Eq "^ +2 +[0-9]+  bob \\($uid\\), C, td3/mission1\\.adb: 4$" "$case_dir/out" ||
  fail "bob is not stuck after his two failures: $(sed -n '/^Stuck/,/^Group/p' "$case_dir/out")"
tail -n +2 "$case_dir/csv/stuck.csv" | tr -d '\r' | cut -d, -f1-4,7,8 >"$case_dir/stuck"
expect_text 'stuck.csv' $'bob,C,,td3/mission1.adb,2,4\n' "$case_dir/stuck"
end_case

finish_tests
