# The test site's orvik started as odd parents leave it: standard streams closed, SIGCHLD
# ignored, standard output a pipe closed early, a FIFO where a shared file should be, a login or
# a directory name holding a line end, a run killed during the compile. The usage log holds only
# whole lines, and each run ends without hanging.
source "$(dirname "$0")/lib.sh"

use_testsite
uid=$(id -u)
mkdir -p "$sources"
printf '#!/bin/sh\necho "-cargs -gnatwa"\n' >"$sources/no_unison_gtkadaconfig"
chmod 755 "$sources/no_unison_gtkadaconfig"

# A stub gnatmake: records the signals it was started with ignored (its SigIgn mask), says one
# line, sleeps $STUB_SLEEP seconds if asked, and ends with status $STUB_END.
make_stub() {
  mkdir "$case_dir/bin"
  cat >"$case_dir/bin/gnatmake" <<'STUB'
#!/bin/sh
grep '^SigIgn:' /proc/$$/status >>"$STUB_RECORD"
echo "gnatmake $*"
[ -z "${STUB_SLEEP-}" ] || sleep "$STUB_SLEEP"
exit "$STUB_END"
STUB
  chmod +x "$case_dir/bin/gnatmake"
  printf 'procedure P is\nbegin\n   null;\nend P;\n' >"$case_dir/p.adb"
}

# site_env NAME=VALUE...: the environment of a student's run with the stub first on PATH.
site_env() {
  site_vars=(PATH="$case_dir/bin:$e2e_path" HOME="$case_home" USER=eleve STUB_RECORD="$case_dir/record" "$@")
}

reset_site() {
  rm -rf "$log" "$incident" "$case_dir/record"
}

# expect_entries EXIT_STATUS...: the log holds exactly one whole entry of p.adb per given
# status, in that order, and nothing else.
expect_entries() {
  local expected=() s outcome dir size
  dir=$(cd "$case_dir" && pwd -P)
  size=$(stat -c %s "$case_dir/p.adb")
  for s in "$@"; do
    outcome='  *OK*'
    [ "$s" = 0 ] || outcome="  *ERREUR* $s"
    expected+=("Zinconnus#eleve#$uid# compile $dir/p.adb ($size bytes)  .. $outcome")
  done
  if [ $# -eq 0 ]; then
    [ -f "$log" ] && [ ! -s "$log" ] || fail "the usage log holds [$(cat "$log" 2>/dev/null)], expected nothing"
  elif [ -f "$log" ]; then
    sed -E 's/^-?[0-9]+#[0-9]{4}-[0-9]{2}-[0-9]{2}--[0-9]{2}:[0-9]{2}:[0-9]{2}#//' "$log" >"$case_dir/entries"
    expect_text 'usage log after the offset and date' "$(lines "${expected[@]}")"$'\n' "$case_dir/entries"
  else
    fail "no usage log at $log"
  fi
}

# SIGPIPE (signal 13) is bit 12 of a SigIgn mask.
expect_child_sigpipe_default() {
  local mask
  mask=$(sed -n 's/^SigIgn:[[:space:]]*//p' "$case_dir/record" 2>/dev/null)
  if [ -z "$mask" ]; then
    fail 'gnatmake did not run'
  elif [ $((0x$mask & 0x1000)) -ne 0 ]; then
    fail "gnatmake was started with SIGPIPE ignored (SigIgn $mask)"
  fi
}

begin_case 'standard streams closed: only entries reach the usage log, the Makefile mode leaves it empty'
make_stub
printf 'procedure Q is\n   X : Integer;\n   procedure R is begin null; end R;\nbegin\n   null;\nend Q;\n' >"$case_dir/q.adb"
mkdir "$case_dir/mk"
printf 'all:\n\t@echo made >made\n\t@echo made\n\t@echo made >&2\n' >"$case_dir/mk/Makefile.2velda"
# closed streams|ORVIK_SOURCE ("mk": the Makefile mode)|ORVIK_VERIFS|gnatmake's status|orvik's status|entries
while IFS='|' read -r closed source verifs end expected_status entries; do
  reset_site
  rm -f "$case_dir/mk/made"
  site_env STUB_END="$end" ORVIK_VERIFS="$verifs"
  start=$case_dir
  if [ "$source" = mk ]; then start=$case_dir/mk; else site_vars+=(ORVIK_SOURCE="$source"); fi
  case $closed in
    out) (cd "$start" && exec env -i "${site_vars[@]}" "$ORVIK_TESTSITE_BIN" >&-) 2>"$case_dir/err" ;;
    err) (cd "$start" && exec env -i "${site_vars[@]}" "$ORVIK_TESTSITE_BIN" 2>&-) >"$case_dir/out" ;;
    in) (cd "$start" && exec env -i "${site_vars[@]}" "$ORVIK_TESTSITE_BIN" <&-) >"$case_dir/out" 2>&1 ;;
    all) (cd "$start" && exec env -i "${site_vars[@]}" "$ORVIK_TESTSITE_BIN" <&- >&- 2>&-) ;;
  esac
  status=$?
  expect_status "$expected_status"
  if [ "$source" = mk ]; then
    [ -f "$case_dir/mk/made" ] || fail "$closed closed: make did not run"
    [ -f "$log" ] && [ ! -s "$log" ] || fail "$closed closed: the Makefile mode left [$(cat "$log" 2>/dev/null)] in the log"
  else
    # shellcheck disable=SC2086
    expect_entries $entries
  fi
  [ ! -e "$incident" ] || fail "$closed closed: an incident was filed: $(cat "$incident")"
done <<'CASES'
out|p.adb|1|3|3|3
err|p.adb|1|0|0|0
in|p.adb|1|0|0|0
all|p.adb|1|5|5|5
err|q.adb|1|0|1|
out|q.adb|1|0|1|
out|mk|1|0|0|
err|mk|1|0|0|
all|mk|1|0|0|
CASES
end_case

begin_case 'standard output a pipe closed at once: the compile still runs and its entry is whole'
make_stub
# A 20 MB source takes a while to scan: the reader of the pipe has long gone by its end.
{
  printf 'procedure P is\nbegin\n'
  head -c 700000 /dev/zero | tr '\0' '\n' | sed 's/^$/   null; -- rien a signaler/'
  printf 'end P;\n'
} >"$case_dir/p.adb"
reset_site
site_env STUB_END=4 ORVIK_SOURCE=p.adb
(cd "$case_dir" && exec env -i "${site_vars[@]}" "$ORVIK_TESTSITE_BIN") 2>"$case_dir/err" | head -n 1 >"$case_dir/out"
status=${PIPESTATUS[0]}
# gnatmake, started with SIGPIPE at its default, dies of it when it writes to the closed pipe,
# as it would run by hand; its shell's status 141 is passed on and logged.
expect_status 141
expect_text 'what head kept' "$(lines 'This is orvik v0.82-mobile')"$'\n' "$case_dir/out"
expect_child_sigpipe_default
expect_entries 141
end_case

begin_case 'started with SIGCHLD ignored: the compiler status comes back and is logged'
make_stub
while read -r end; do
  reset_site
  site_env STUB_END="$end" ORVIK_SOURCE=p.adb
  run_orvik "$case_dir" "${site_vars[@]}" -- env --ignore-signal=CHLD --ignore-signal=PIPE "$ORVIK_TESTSITE_BIN"
  expect_status "$end"
  expect_child_sigpipe_default
  expect_entries "$end"
  [ ! -e "$incident" ] || fail "an incident was filed: $(cat "$incident")"
done <<'CASES'
0
6
CASES
end_case

begin_case 'a FIFO at the usage log or the incident file: the run ends at once, the FIFO stays empty'
make_stub
# where the FIFO is|whether a reader holds it open|the incident expected
while IFS='|' read -r where reader expected_incident; do
  reset_site
  site_env STUB_END=0 ORVIK_SOURCE=p.adb
  if [ "$where" = log ]; then
    mkfifo "$log"
    fifo=$log
  else
    mkdir "$log"  # an incident is filed on every run
    mkfifo "$incident"
    fifo=$incident
  fi
  [ "$reader" = no ] || exec 4<>"$fifo"
  start=$(date +%s%N)
  run_orvik "$case_dir" "${site_vars[@]}" -- timeout 5 "$ORVIK_TESTSITE_BIN"
  elapsed=$((($(date +%s%N) - start) / 1000000))
  printf '  FIFO at the %s, reader %s: %d ms\n' "$where" "$reader" "$elapsed"
  expect_status 0
  [ "$elapsed" -lt 5000 ] || fail "FIFO at the $where, reader $reader: the run was held $elapsed ms"
  if [ "$reader" != no ]; then
    timeout 1 dd if="$fifo" iflag=nonblock bs=64k count=1 of="$case_dir/fifo-content" 2>/dev/null
    [ ! -s "$case_dir/fifo-content" ] || fail "FIFO at the $where: orvik wrote [$(cat "$case_dir/fifo-content")]"
    exec 4<&-
  fi
  if [ -n "$expected_incident" ]; then
    [ -f "$incident" ] && cp "$incident" "$case_dir/bigpb" || : >"$case_dir/bigpb"
    expect_text "FIFO at the $where, reader $reader: incident file" "$(lines "${expected_incident//@/$log}")"$'\n' "$case_dir/bigpb"
  fi
  [ -p "$fifo" ] || fail "the FIFO at the $where was replaced"
done <<'CASES'
log|no|Impossible d'ouvrir @  :  Sys_error("@: No such device or address")
log|yes|Impossible d'ouvrir @  :  Sys_error("@: Not a regular file or character device")
incident|no|
incident|yes|
CASES
end_case

begin_case 'a login or a directory name with a line end: one escaped line, no forged entry'
make_stub
reset_site
forged="bob"$'\n'"601251999#2026-01-01--00:00:00#A#victim#1000# compile /x/y.adb (1 bytes)  .. "
dir="td"$'\n'"2"$'\t'"é"
mkdir "$case_dir/$dir"
cp "$case_dir/p.adb" "$case_dir/$dir/"
site_env STUB_END=0 ORVIK_SOURCE="$dir/p.adb" USER="$forged"
run_orvik "$case_dir" "${site_vars[@]}" -- "$ORVIK_TESTSITE_BIN"
expect_status 0
real=$(cd "$case_dir" && pwd -P)
if [ -f "$log" ]; then
  sed -E 's/^-?[0-9]+#[0-9]{4}-[0-9]{2}-[0-9]{2}--[0-9]{2}:[0-9]{2}:[0-9]{2}#//' "$log" >"$case_dir/entries"
  expect_text 'usage log after the offset and date' \
    "Zinconnus#bob\\n601251999\\0352026-01-01--00:00:00\\035A\\035victim\\0351000\\035 compile /x/y.adb (1 bytes)  .. #$uid# compile $real/td\\n2\\té/p.adb ($(stat -c %s "$case_dir/p.adb") bytes)  ..   *OK*"$'\n' \
    "$case_dir/entries"
else
  fail "no usage log at $log"
fi
# The refusal line of a directory that cannot be entered is escaped the same way in the log,
# and shown unchanged.
reset_site
site_env ORVIK_SOURCE="no"$'\n'"where/p.adb"
run_orvik "$case_dir" "${site_vars[@]}" -- "$ORVIK_TESTSITE_BIN"
expect_status 1
expect_text 'usage log' "$(lines 'Erreur avec la commande cd no\nwhere')"$'\n' "$log"
capture expected eval 'orvik_header "$real"; lines "Erreur avec la commande cd no"$'"'"'\n'"'"'"where"'
expect_text 'standard output' "$expected" "$case_dir/out"
end_case

begin_case 'a run killed during the compile leaves no entry'
make_stub
for sig in TERM HUP; do
  reset_site
  site_env STUB_END=0 STUB_SLEEP=5 ORVIK_SOURCE=p.adb
  (cd "$case_dir" && exec env -i "${site_vars[@]}" "$ORVIK_TESTSITE_BIN") >"$case_dir/out" 2>&1 &
  orvik_pid=$!
  for _ in $(seq 1 100); do [ -s "$case_dir/record" ] && break; sleep 0.05; done
  [ -s "$case_dir/record" ] || fail "SIG$sig: gnatmake did not start"
  kill -"$sig" "$orvik_pid"
  wait "$orvik_pid" 2>/dev/null
  status=$?
  expect_status $((128 + $(kill -l "$sig")))
  [ -f "$log" ] && [ ! -s "$log" ] || fail "SIG$sig: the usage log holds [$(cat "$log" 2>/dev/null)]"
done
end_case

finish_tests
