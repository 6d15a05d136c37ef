# The usage log and the incident file of the test site's orvik: an unopenable log files one
# intact incident line per run, however many students build at once; an existing log is
# appended to, never truncated.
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

begin_case 'incident file: appended to, created 0666 less umask'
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
022 644
077 600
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

begin_case 'a missing usage log is created 0666 less umask, empty in the Makefile mode'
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
022 644
CASES
end_case

finish_tests
