# orvik-report reads back the fault lines and build entries that real runs of the test-site orvik
# built with fault lines leave in its usage log: faults.csv holds each fault line, exercises.csv
# its rule and the time-to-fix of each episode, counted from the entries' own time offsets.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_REPORT_BIN:?ORVIK_REPORT_BIN must name the orvik-report program}"
: "${ORVIK_TESTSITE_FAULTS_BIN:?}"
use_testsite
uid=$(id -u)
stub_site_script

begin_case 'fault lines among real build entries: faults.csv, faults by rule, time to fix'
rm -f "$log" "$incident"
# The stub ends with the status written in the source's first comment.
mkdir "$case_dir/bin" "$case_dir/alice" "$case_dir/bob"
cat >"$case_dir/bin/gnatmake" <<'STUB'
#!/bin/sh
exit "$(sed -n 's/^-- status \([0-9]*\)$/\1/p' "$3" | head -n 1)"
STUB
chmod +x "$case_dir/bin/gnatmake"
printf 'x\nc\n' >"$case_home/.xdataz"
# program LOGIN STATUS: LOGIN's td3/mission1.adb, whose build ends with STATUS.
program() {
  mkdir -p "$case_dir/$1/td3"
  printf -- '-- status %d\nwith Ecran;\nprocedure Mission1 is\nbegin\n   null;\nend Mission1;\n' "$2" \
    >"$case_dir/$1/td3/mission1.adb"
}
# faulty LOGIN TEXT: LOGIN's td3/mission1.adb holds TEXT, a program with a fault.
faulty() {
  mkdir -p "$case_dir/$1/td3"
  printf '%s\n' "$2" >"$case_dir/$1/td3/mission1.adb"
}
build() { # build LOGIN
  (cd "$case_dir/$1" && env -i PATH="$case_dir/bin:$e2e_path" HOME="$case_home" USER="$1" ORVIK_VERIFS=1 \
    ORVIK_SOURCE=td3/mission1.adb "$ORVIK_TESTSITE_FAULTS_BIN") >/dev/null 2>&1
}
# fault_run LOGIN: a run of LOGIN's td3/mission1.adb, which must stop on its fault with status 1.
fault_run() {
  local status=0
  build "$1" || status=$?
  [ "$status" -eq 1 ] || fail "$1's faulty program ended with status $status, not 1"
}
program alice 1
build alice
faulty alice "$(lines 'with Ecran;' 'procedure Mission1 is' '   X : Integer;' '   procedure P is' \
  '   begin' '      null;' '   end P;' 'begin' '   null;' 'end Mission1;')"
alice_size=$(stat -c %s "$case_dir/alice/td3/mission1.adb")
fault_run alice
sleep 1
program alice 0
build alice
faulty bob "$(lines 'with Tarvo_Text_IO;' 'procedure Mission1 is' 'begin' '   null;' 'end Mission1;')"
bob_size=$(stat -c %s "$case_dir/bob/td3/mission1.adb")
fault_run bob
sleep 2
program bob 0
build bob
run_orvik "$case_dir" -- "$ORVIK_REPORT_BIN" --csv csv "$log"
expect_status 0
tr -d '\r' <"$case_dir/csv/builds.csv" | tail -n +2 >"$case_dir/builds"
tr -d '\r' <"$case_dir/csv/faults.csv" | tail -n +2 >"$case_dir/faults"
capture expected printf 'alice,1\nalice,0\nbob,0\n'
cut -d, -f4,10 "$case_dir/builds" >"$case_dir/outcomes"
expect_text 'builds in builds.csv' "$expected" "$case_dir/outcomes"
capture expected printf '%s\n' "C,alice,$uid,$(cd "$case_dir/alice/td3" && pwd -P),mission1.adb,$alice_size,3,4,2," \
  "C,bob,$uid,$(cd "$case_dir/bob/td3" && pwd -P),mission1.adb,$bob_size,1,1,7,"
cut -d, -f3- "$case_dir/faults" >"$case_dir/fault-rows"
expect_text 'faults.csv' "$expected" "$case_dir/fault-rows"
grep -Evq '^[0-9]+,[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2},' "$case_dir/faults" &&
  fail "fault rows without an offset and a date: $(head -n 2 "$case_dir/faults")"
# alice: her failed build opens an episode that her fault line leaves open and her success closes;
# bob: his fault line opens one, his success closes it.
offset() { sed -n "$1p" "$case_dir/$2" | cut -d, -f1; }
alice_fix=$(($(offset 2 builds) - $(offset 1 builds)))
bob_fix=$(($(offset 3 builds) - $(offset 2 faults)))
short=$((alice_fix < bob_fix ? alice_fix : bob_fix))
long=$((alice_fix < bob_fix ? bob_fix : alice_fix))
printf '  time to fix: alice %d s, bob %d s\n' "$alice_fix" "$bob_fix"
[ "$bob_fix" -ge 2 ] || fail "bob's episode lasted $bob_fix s, less than the pause before his success"
# Five attempts: 2 OK of 5 with a known outcome (alice's failed build, the two fault lines);
# alice reached OK at her third attempt, bob at his second.
capture expected printf '%s\n' "td3/mission1.adb,3,2,1,0,40.0,2,2,0,1,0,0,0,0,1,2,$short,$long,0,5,2,2,2,0,,0"
tr -d '\r' <"$case_dir/csv/exercises.csv" | tail -n +2 >"$case_dir/exercises"
expect_text 'exercises.csv' "$expected" "$case_dir/exercises"
grep -qx 'Rules broken: 2 refused attempts; by rule (fault lines, students): 2: 1 (1), 7: 1 (1)' "$case_dir/out" ||
  fail "rules in the summary: $(cat "$case_dir/out")"
grep -q '^Attempts:  5: 2 OK, 1 failed, 2 refused, 0 unknown; success 40.0 % ' "$case_dir/out" ||
  fail "attempts in the summary: $(cat "$case_dir/out")"
end_case

finish_tests
