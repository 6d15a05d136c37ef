# The usage log and the incident file of the test site's orvik: an unopenable log files one
# intact incident line per run, however many students build at once; an existing log is
# appended to, never truncated; the first student to create either file leaves it writable by
# every other student.
source "$(dirname "$0")/lib.sh"

use_testsite
announce='[orvik] Compilation avec DEV-UZI.'
incident_line="Impossible d'ouvrir $log  :  Sys_error(\"$log: Is a directory\")"

reset_site() {
  rm -rf "$log" "$incident"
}

begin_case 'unopenable log: 60 runs at once leave exactly one intact incident line each'
reset_site
mkdir "$log"
runs=60
# Every run waits for a shared lock on this gate while the test holds it exclusively, so that
# releasing it starts them together; a run that comes later finds it open and does not wait.
gate=$case_dir/gate
exec 3>"$gate"
flock -x 3
pids=()
for i in $(seq 1 $runs); do
  mkdir "$case_dir/run$i"
  printf 'all:\n\t@:\n' >"$case_dir/run$i/Makefile.2velda"
  (cd "$case_dir/run$i" && exec env -i PATH="$e2e_path" HOME="$case_home" USER="eleve$i" \
    flock -s "$gate" "$ORVIK_TESTSITE_BIN") \
    >"$case_dir/run$i/out" 2>"$case_dir/run$i/err" 3>&- &
  pids+=($!)
done
exec 3>&-
for i in $(seq 1 $runs); do
  wait "${pids[$((i - 1))]}"
  status=$?
  expect_status 0
  capture expected eval 'orvik_header "$case_dir/run$i"; lines "$announce"'
  expect_text "standard output of run $i" "$expected" "$case_dir/run$i/out"
  expect_text "standard error of run $i" '' "$case_dir/run$i/err"
done
capture expected eval 'for i in $(seq 1 $runs); do lines "$incident_line"; done'
cp "$incident" "$case_dir/bigpb" 2>/dev/null || fail "no incident file at $incident"
expect_text 'incident file' "$expected" "$case_dir/bigpb"
[ -d "$log" ] && [ -z "$(ls -A "$log")" ] || fail "the usage-log directory was changed"
end_case

begin_case 'incident file: appended to, created 0666 whatever the umask'
while read -r mask mode; do
  reset_site
  mkdir "$log"
  printf 'all:\n\t@:\n' >"$case_dir/Makefile.2velda"
  run_orvik "$case_dir" -- /bin/sh -c 'umask "$1"; exec "$0"' "$ORVIK_TESTSITE_BIN" "$mask"
  expect_status 0
  [ "$(stat -c %a "$incident")" = "$mode" ] || fail "umask $mask: incident file mode $(stat -c %a "$incident"), expected $mode"
  # A second report goes after the first.
  run_orvik "$case_dir" -- "$ORVIK_TESTSITE_BIN"
  cp "$incident" "$case_dir/bigpb"
  capture expected lines "$incident_line" "$incident_line"
  expect_text "incident file after two runs (umask $mask)" "$expected" "$case_dir/bigpb"
done <<'CASES'
000 666
022 666
077 666
CASES
end_case

begin_case 'an existing usage log keeps its content; the Makefile mode adds nothing'
reset_site
printf '12#2024-03-07--09:05:00#C#eleve#1000# compile /home/eleve/tp1.adb (40 bytes)  ..   *OK*\n' >"$log"
cp "$log" "$case_dir/log.before"
printf 'all:\n\t@echo made\n' >"$case_dir/Makefile.2velda"
run_orvik "$case_dir" -- "$ORVIK_TESTSITE_BIN"
expect_status 0
capture expected eval 'orvik_header "$case_dir"; lines "$announce" made'
expect_text 'standard output' "$expected" "$case_dir/out"
cp "$log" "$case_dir/log.after"
expect_text 'usage log' "$(cat "$case_dir/log.before")"$'\n' "$case_dir/log.after"
[ ! -e "$incident" ] || fail "an incident was filed: $(cat "$incident")"
end_case

begin_case 'a missing usage log is created 0666 whatever the umask, empty in the Makefile mode'
while read -r mask mode; do
  reset_site
  printf 'all:\n\t@:\n' >"$case_dir/Makefile.2velda"
  run_orvik "$case_dir" -- /bin/sh -c 'umask "$1"; exec "$0"' "$ORVIK_TESTSITE_BIN" "$mask"
  expect_status 0
  if [ -f "$log" ]; then
    [ "$(stat -c %a "$log")" = "$mode" ] || fail "umask $mask: usage log mode $(stat -c %a "$log"), expected $mode"
    [ ! -s "$log" ] || fail "umask $mask: the Makefile mode wrote to the usage log"
  else
    fail "umask $mask: no usage log created at $log"
  fi
  [ ! -e "$incident" ] || fail "umask $mask: an incident was filed"
done <<'CASES'
000 666
022 666
077 666
CASES
end_case

begin_case 'existing files keep the mode the site gave them'
reset_site
: >"$log"
: >"$incident"
chmod 620 "$log"
chmod 602 "$incident"
printf 'procedure P is\nbegin\n   null;\nend P;\n' >"$case_dir/p.adb"
run_orvik "$case_dir" -- "$ORVIK_TESTSITE_BIN"
expect_status 1
[ "$(stat -c %a "$log")" = 620 ] || fail "usage log mode $(stat -c %a "$log"), expected 620"
[ "$(stat -c %a "$incident")" = 602 ] || fail "incident file mode $(stat -c %a "$incident"), expected 602"
grep -q 'ORVIK_SOURCE' "$log" || fail 'nothing was logged'
end_case

begin_case 'a second student, another uid with umask 022, appends to the files the first one created'
if [ "$(id -u)" -ne 0 ]; then
  printf 'skipped: needs root to run as two students\n'
else
  reset_site
  # Both students can create files in the test site, as in /tmp; the files are orvik's to make.
  site_mode=$(stat -c %a "$ORVIK_TESTSITE_DIR")
  chmod 1777 "$ORVIK_TESTSITE_DIR"
  chmod 755 "$e2e_root"
  chmod 777 "$case_dir"
  as_student() {  # as_student UID: runs the test site's orvik as UID under umask 022, no ORVIK_SOURCE
    run_orvik "$case_dir" USER="eleve$1" -- setpriv --reuid="$1" --regid="$1" --clear-groups \
      /bin/sh -c 'umask 022 && exec "$0"' "$ORVIK_TESTSITE_BIN"
  }
  # The log, created by the first student's run.
  as_student 54001
  expect_status 1
  as_student 54002
  expect_status 1
  [ "$(grep -c 'ORVIK_SOURCE' "$log")" = 2 ] || fail "the second student's lines are missing: $(cat "$log")"
  [ "$(stat -c '%a %u' "$log")" = '666 54001' ] || fail "usage log: $(stat -c '%a %u' "$log")"
  # The incident file, created by the first student's incident: a log that cannot be opened.
  rm -f "$log"
  mkdir "$log"
  as_student 54001
  as_student 54002
  [ "$(grep -c "Impossible d'ouvrir" "$incident")" = 2 ] || fail "the second student's incident is missing: $(cat "$incident")"
  [ "$(stat -c '%a %u' "$incident")" = '666 54001' ] || fail "incident file: $(stat -c '%a %u' "$incident")"
  chmod "$site_mode" "$ORVIK_TESTSITE_DIR"
fi
end_case

finish_tests
