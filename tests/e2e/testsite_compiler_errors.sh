# A site built with ORVIK_LOG_COMPILER_ERRORS: a failed first-year build leaves, directly before its
# build entry and in the same write, one line with the compiler's first error, where it is and how
# many error lines the compile printed. Real gnatmake on small faulty programs; stub compilers
# first on PATH that print what a compiler never should (10,000 error lines, a 1 MB line, a last
# line without line end, binary bytes) or leave a process holding their standard error: the
# student's standard error is byte for byte the compiler's, the status is the compiler's, and the
# build ends soon after the compiler. A closed or failing standard error of orvik loses nothing
# but the copy; a Ctrl-C ends the compiler, not orvik, and a killed orvik ends the compiler at its
# next write; 200 builds at once leave each error line whole before its own entry; the Makefile
# mode and the site built without the option leave the compiler's standard error inherited.
source "$(dirname "$0")/lib.sh"

use_testsite
source "$(dirname "$0")/builds_lib.sh"
: "${ORVIK_TESTSITE_ERRORS_BIN:?}"
orvik=$ORVIK_TESTSITE_ERRORS_BIN
uid=$(id -u)

# log_lines: the usage log's lines without their offset and date, or nothing when there is no log.
log_lines() {
  [ -f "$log" ] || return 0
  if grep -Evq "^$stamp" "$log"; then fail "a log line lacks its offset and date: $(head -c 300 "$log")"; fi
  sed -E "s/^$stamp//" "$log"
}

# expect_log ERROR ENTRY_OUTCOME: the log holds the compiler-error line of p.adb in $dir with ERROR
# after its size (none when ERROR is empty), then its build entry with ENTRY_OUTCOME after its
# size, and nothing else.
expect_log() {
  local error=$1 outcome=$2 size expected=()
  size=$(stat -c %s "$dir/p.adb")
  [ -z "$error" ] || expected+=("Zinconnus#student#$uid# erreur $dir/p.adb ($size bytes) $error")
  expected+=("Zinconnus#student#$uid# compile $dir/p.adb ($size bytes) $outcome")
  log_lines >"$case_dir/entries"
  expect_text "usage log after the offsets and dates" "$(lines "${expected[@]}")"$'\n' "$case_dir/entries"
}

# fresh_site: an empty log and incident file.
fresh_site() {
  rm -rf "$log" "$incident"
}

begin_case 'real gnatmake: the first error of each faulty program, its position and the count of error lines'
mkdir "$case_dir/td 3"
dir=$(cd "$case_dir/td 3" && pwd -P)
# label|file:line:column|message|actors|program's files (name=printf format, separated by '@')
programs=(
  'a missing ";" after a warning|p.adb:2:15|missing ";"||p.adb=procedure P is\n   X : Integer\nbegin\n   X := 1;\nend P;\n'
  'an undefined name|p.adb:4:09|"Y" is undefined||p.adb=procedure P is\n   X : Integer := 1;\nbegin\n   X := Y;\n   X := X + 1;\nend P;\n'
  'a type mismatch, spread over two error lines|p.adb:4:09|expected type "Standard.Integer"||p.adb=procedure P is\n   X : Integer := 1;\nbegin\n   X := "a";\nend P;\n'
  'an error in a unit of the student'"'"'s directory that the program withs|outils.adb:5:24|"Nombre" is undefined|outils|p.adb=with Outils;\nprocedure P is\nbegin\n   Outils.Montrer (2);\nend P;\n@outils.ads=package Outils is\n   procedure Montrer (N : Integer);\nend Outils;\n@outils.adb=package body Outils is\n   procedure Montrer (N : Integer) is\n      Total : Integer := 0;\n   begin\n      Total := Total + Nombre;\n   end Montrer;\nend Outils;\n'
)
for program in "${programs[@]}"; do
  IFS='|' read -r label position message actors files <<<"$program"
  rm -rf "${dir:?}"/*
  IFS='@' read -ra units <<<"$files"
  for unit in "${units[@]}"; do
    # shellcheck disable=SC2059
    printf "${unit#*=}" >"$dir/${unit%%=*}"
  done
  # The same build on the site without the option first: what the student sees must not change.
  fresh_site
  run_orvik "$case_dir" 'ORVIK_SOURCE=td 3/p.adb' -- "$ORVIK_TESTSITE_BIN"
  off_status=$status
  mv "$case_dir/out" "$case_dir/out.off"
  mv "$case_dir/err" "$case_dir/err.off"
  rm -f "$dir"/*.ali "$dir"/*.o
  fresh_site
  run_orvik "$case_dir" 'ORVIK_SOURCE=td 3/p.adb' -- "$orvik"
  expect_status 4
  [ "$off_status" = 4 ] || fail "$label: without the option the build ended with $off_status"
  cmp -s "$case_dir/out.off" "$case_dir/out" || fail "$label: the standard output differs from the site's without the option"
  cmp -s "$case_dir/err.off" "$case_dir/err" || fail "$label: the standard error differs from the site's without the option"
  # The error lines the student saw, counted apart: GNAT 12 writes "error: " in each.
  count=$(grep -Ec '^[^ :]+:[0-9]+:[0-9]+: error: ' "$case_dir/err")
  first=$(grep -Em1 '^[^ :]+:[0-9]+:[0-9]+: error: ' "$case_dir/err")
  [ "$first" = "$position: error: $message" ] || fail "$label: the student's first error is [$first]"
  [ "$count" -ge 1 ] || fail "$label: no error line on the student's standard error: $(cat "$case_dir/err")"
  expect_log "$position $count $message" "$actors ..   *ERREUR* 4"
  cat "$log" >>"$case_dir/all.log"
  printf '  %s: %s %d %s\n' "$label" "$position" "$count" "$message"
done
# orvik-report reads what orvik wrote: each error line with its failed build, and its kind.
run_orvik "$case_dir" -- "$ORVIK_REPORT_BIN" --csv csv all.log
expect_status 0
kinds=$(python3 -c 'import csv, sys
rows = list(csv.DictReader(open(sys.argv[1], newline="")))
print("|".join(r["file"] + " " + r["line"] + ":" + r["column"] + " " + r["kind"] for r in rows))' "$case_dir/csv/errors.csv")
expected_kinds='p.adb 2:15 missing ";"|p.adb 4:9 "_" is undefined|p.adb 4:9 expected type "_"|outils.adb 5:24 "_" is undefined'
[ "$kinds" = "$expected_kinds" ] || fail "errors.csv from orvik's own lines: [$kinds], expected [$expected_kinds]"
grep -q 'orphan error' "$case_dir/csv/skipped.csv" && ! grep -q '^orphan error,0' "$case_dir/csv/skipped.csv" &&
  fail "orvik's own error lines read as orphans: $(cat "$case_dir/csv/skipped.csv")"
end_case

# A stub gnatmake: writes the bytes of $STUB_OUTPUT on its standard error, records where its
# standard error led in $STUB_FD2 when set, and ends with $STUB_END. With $STUB_HOLDER set, it
# first leaves a process behind that holds its standard error and records its pid there; with
# $STUB_ENDED set, it records the time it ends, in ns.
make_stub() {
  mkdir -p "$case_dir/bin"
  cat >"$case_dir/bin/gnatmake" <<'STUB'
#!/bin/sh
if [ -n "${STUB_HOLDER-}" ]; then
  sleep 30 >/dev/null &
  echo $! >"$STUB_HOLDER"
fi
[ -z "${STUB_FD2-}" ] || readlink /proc/$$/fd/2 >"$STUB_FD2"
cat "$STUB_OUTPUT" >&2
[ -z "${STUB_ENDED-}" ] || date +%s%N >"$STUB_ENDED"
exit "$STUB_END"
STUB
  chmod +x "$case_dir/bin/gnatmake"
  printf 'procedure P is\nbegin\n   null;\nend P;\n' >"$case_dir/p.adb"
  dir=$(cd "$case_dir" && pwd -P)
}

# stub_build OUTPUT END [NAME=VALUE...]: a build of p.adb with the stub writing OUTPUT and ending
# with END.
stub_build() {
  local output=$1 end=$2
  shift 2
  fresh_site
  run_orvik "$case_dir" PATH="$case_dir/bin:$e2e_path" ORVIK_SOURCE=p.adb STUB_OUTPUT="$output" STUB_END="$end" "$@" \
    -- "$orvik"
}

# The outputs of the stub. A block of every byte value, 256 of them, repeated: binary output
# without any error line in it.
make_outputs() {
  local out=$case_dir/outputs i
  mkdir "$out"
  awk 'BEGIN {
    for (i = 1; i <= 10000; i++) {
      if (i % 10 == 1) printf "p.adb:%d:1: warning: avertissement %d\n", i, i
      printf "p.adb:%d:%d: error: faute numero %d\n", i, i % 80 + 1, i
    }
  }' >"$out/ten-thousand"
  {
    printf 'p.adb:7:3: error: '
    head -c 1048576 /dev/zero | tr '\0' x
    printf '\nq.adb:8:1: error: apres\n'
  } >"$out/megabyte-line"
  printf 'gcc -c p.adb\np.adb:9:8: error: derniere ligne' >"$out/no-line-end"
  for i in $(seq 0 255); do printf "\\x$(printf %02x "$i")"; done >"$out/bytes"
  {
    for i in $(seq 1 400); do cat "$out/bytes"; done
    printf '\np.adb:2:5: error: octets \000\001\377 # \t\r fin\n'
    for i in $(seq 1 400); do cat "$out/bytes"; done
  } >"$out/binary"
  printf 'p.adb:1:1: warning: rien\np.adb:2:1: (style) rien\ngnatmake: "p.adb" compilation error\n' >"$out/warnings"
  printf 'p.adb:3:4: error: une faute\n' >"$out/one-error"
}

begin_case 'stub compilers: the student sees their bytes exactly, the status is theirs, the first error is logged'
make_stub
make_outputs
x200=$(printf '%0200d' 0 | tr 0 x)
# output|status|what the log line holds after the size ("" for no error line)
while IFS='|' read -r output end error; do
  stub_build "$case_dir/outputs/$output" "$end"
  expect_status "$end"
  cmp -s "$case_dir/outputs/$output" "$case_dir/err" ||
    fail "$output: the student's standard error is not the compiler's ($(stat -c %s "$case_dir/err") bytes for $(stat -c %s "$case_dir/outputs/$output"))"
  outcome='  *OK*'
  [ "$end" = 0 ] || outcome="  *ERREUR* $end"
  error=${error//@x200@/$x200}
  expect_log "${error//@ff@/$'\xff'}" " .. $outcome"
  [ ! -e "$incident" ] || fail "$output: an incident was filed: $(cat "$incident")"
done <<'CASES'
ten-thousand|4|p.adb:1:2 10000 faute numero 1
megabyte-line|4|p.adb:7:3 2 @x200@ ...
no-line-end|1|p.adb:9:8 1 derniere ligne
binary|4|p.adb:2:5 1 octets \000\001@ff@ \035 \t\r fin
warnings|4|
one-error|0|
one-error|255|p.adb:3:4 1 une faute
CASES
end_case

begin_case 'a process left behind holds the pipe: the build ends soon after the compiler, the copy whole'
make_stub
make_outputs
stub_build "$case_dir/outputs/one-error" 4 STUB_HOLDER="$case_dir/holder" STUB_ENDED="$case_dir/ended"
ended=$(date +%s%N)
expect_status 4
holder=$(cat "$case_dir/holder" 2>/dev/null)
if [ -n "$holder" ] && kill -0 "$holder" 2>/dev/null; then
  kill "$holder"
else
  fail 'the process left behind was not there when the build ended'
fi
after=$(((ended - $(cat "$case_dir/ended")) / 1000000))
printf '  the build ended %d ms after the compiler, a process holding its standard error\n' "$after"
# 200 ms without data, and the look at the shell's end every 20 ms; generously bounded.
[ "$after" -lt 3000 ] || fail "the build ended $after ms after the compiler"
cmp -s "$case_dir/outputs/one-error" "$case_dir/err" || fail "the student's standard error is not the compiler's"
expect_log 'p.adb:3:4 1 une faute' ' ..   *ERREUR* 4'
end_case

begin_case "orvik's standard error closed, full or a pipe closed early: the build and its lines are still logged"
make_stub
make_outputs
# how the standard error is given|status
while IFS='|' read -r how end; do
  fresh_site
  vars=(PATH="$case_dir/bin:$e2e_path" HOME="$case_home" USER=student ORVIK_SOURCE=p.adb
    STUB_OUTPUT="$case_dir/outputs/ten-thousand" STUB_END="$end")
  case $how in
    closed)
      (cd "$case_dir" && exec env -i "${vars[@]}" "$orvik" 2>&-) >"$case_dir/out"
      status=$?
      ;;
    full)
      (cd "$case_dir" && exec env -i "${vars[@]}" "$orvik" 2>/dev/full) >"$case_dir/out"
      status=$?
      ;;
    pipe)
      (cd "$case_dir" && exec env -i "${vars[@]}" "$orvik" 2>&1 >"$case_dir/out") | head -c 10 >/dev/null
      status=${PIPESTATUS[0]}
      ;;
  esac
  expect_status "$end"
  expect_log 'p.adb:1:2 10000 faute numero 1' " ..   *ERREUR* $end"
  [ ! -e "$incident" ] || fail "$how: an incident was filed: $(cat "$incident")"
done <<'CASES'
closed|4
full|3
pipe|4
CASES
end_case

begin_case 'the compiler writes on a pipe only with the option, and never in the Makefile mode'
make_stub
make_outputs
mkdir "$case_dir/mk"
printf 'all:\n\t@readlink /proc/$$$$/fd/2 >fd2\n\t@echo made >&2\n' >"$case_dir/mk/Makefile.2velda"
stub_build "$case_dir/outputs/one-error" 4 STUB_FD2="$case_dir/fd2"
grep -q '^pipe:' "$case_dir/fd2" || fail "with the option the compiler's standard error was $(cat "$case_dir/fd2")"
fresh_site
run_orvik "$case_dir" PATH="$case_dir/bin:$e2e_path" ORVIK_SOURCE=p.adb STUB_OUTPUT="$case_dir/outputs/one-error" \
  STUB_END=4 STUB_FD2="$case_dir/fd2" -- "$ORVIK_TESTSITE_BIN"
expect_status 4
expect_text 'standard error of the compiler without the option' "$dir/err"$'\n' "$case_dir/fd2"
expect_log '' ' ..   *ERREUR* 4'
fresh_site
run_orvik "$case_dir/mk" -- "$orvik"
expect_status 0
expect_text 'standard error of make' "$dir/err"$'\n' "$case_dir/mk/fd2"
expect_text "what make wrote on its standard error" $'made\n' "$case_dir/err"
[ ! -s "$log" ] || fail "the Makefile mode logged [$(cat "$log")]"
end_case

begin_case 'Ctrl-C during the compile: orvik stays, the compiler goes, its first error is logged with status 255'
make_stub
cat >"$case_dir/bin/gnatmake" <<'STUB'
#!/bin/sh
ps -o pgid= -p $$ | tr -d ' ' >"$STUB_GROUP"
printf 'p.adb:1:1: error: avant\n' >&2
sleep 10
STUB
fresh_site
(cd "$case_dir" && exec env -i PATH="$case_dir/bin:$e2e_path" HOME="$case_home" USER=student ORVIK_SOURCE=p.adb \
  STUB_GROUP="$case_dir/group" setsid -w "$orvik") >"$case_dir/out" 2>"$case_dir/err" &
pid=$!
for i in $(seq 1 100); do
  [ -s "$case_dir/group" ] && grep -q avant "$case_dir/err" && break
  sleep 0.05
done
# The terminal's interrupt goes to the whole foreground group: orvik, its shell, the compiler.
kill -INT -- "-$(cat "$case_dir/group")"
wait "$pid"
status=$?
expect_status 255
expect_log 'p.adb:1:1 1 avant' ' ..   *ERREUR* 255'
end_case

begin_case 'orvik killed during the compile: no line, and the compiler meets the closed pipe at its next write'
make_stub
cat >"$case_dir/bin/gnatmake" <<'STUB'
#!/bin/sh
echo $$ >"$STUB_PID"
while :; do
  printf 'p.adb:1:1: error: encore\n' >&2
  sleep 0.1
done
STUB
fresh_site
(cd "$case_dir" && exec env -i PATH="$case_dir/bin:$e2e_path" HOME="$case_home" USER=student ORVIK_SOURCE=p.adb \
  STUB_PID="$case_dir/compiler" "$orvik") >"$case_dir/out" 2>"$case_dir/err" &
pid=$!
for i in $(seq 1 100); do
  grep -q encore "$case_dir/err" && break
  sleep 0.05
done
kill -TERM "$pid"
wait "$pid"
compiler=$(cat "$case_dir/compiler")
for i in $(seq 1 60); do
  kill -0 "$compiler" 2>/dev/null || break
  sleep 0.05
done
if kill -0 "$compiler" 2>/dev/null; then
  fail 'the compiler still runs 3 s after orvik was killed'
  kill "$compiler"
fi
[ ! -s "$log" ] || fail "a killed run logged [$(cat "$log")]"
end_case

begin_case '200 builds at once: each error line whole, directly before its own entry'
fresh_site
prepare_runs
# Each build's compiler takes 0 to 0.45 s and prints its output in pieces, some of them long:
# build i prints i % 7 error lines, warnings between them, and ends with status 0 when i % 5 is 0,
# else 4; it keeps a copy of what it printed.
cat >"$case_dir/bin/gnatmake" <<'STUB'
#!/bin/sh
n=${PWD##*/run}
sleep "0.$(printf %02d $((n % 10 * 5)))"
i=1
while [ "$i" -le $((n % 7)) ]; do
  printf 'run%d.adb:%d:1: warning: avertissement\n' "$n" "$i"
  printf 'run%d.adb:%d:%d: error: faute %d de la compilation %d %0*d\n' "$n" "$i" "$i" "$i" "$n" $((n * 20)) 0
  sleep 0.01
  i=$((i + 1))
done >"$PWD/printed"
cat "$PWD/printed" >&2
[ $((n % 5)) -eq 0 ] && exit 0
exit 4
STUB
start_runs "$orvik"
size_of() { stat -c %s "$case_dir/run$1/p$1.adb"; }
dir=$(cd "$case_dir" && pwd -P)
{
  for i in $(seq 1 $runs); do
    actors=
    [ $((i % 2)) -ne 0 ] || actors=ecran
    end=4
    [ $((i % 5)) -ne 0 ] || end=0
    [ "${run_status[i]}" = "$end" ] || echo "build $i ended with ${run_status[i]}, expected $end" >>"$case_dir/mismatches"
    cmp -s "$case_dir/run$i/printed" "$case_dir/run$i/err" || echo "build $i: the student's standard error is not the compiler's" >>"$case_dir/mismatches"
    head="C#eleve$i#$uid# %s $dir/run$i/p$i.adb ($(size_of "$i") bytes) "
    if [ "$end" = 0 ]; then
      # shellcheck disable=SC2059
      printf "$head%s ..   *OK*\n" compile "$actors"
    else
      if [ $((i % 7)) -ne 0 ]; then
        # The message is cut after 200 bytes.
        message="faute 1 de la compilation $i $(printf '%0*d' $((i * 20)) 0)"
        [ ${#message} -le 200 ] || message="${message:0:200} ..."
        # shellcheck disable=SC2059
        printf "${head}run%d.adb:1:1 %d %s\n" erreur "$i" $((i % 7)) "$message"
      fi
      # shellcheck disable=SC2059
      printf "$head%s ..   *ERREUR* 4\n" compile "$actors"
    fi
  done
} | LC_ALL=C sort >"$case_dir/expected-lines"
[ ! -s "$case_dir/mismatches" ] || fail "$(head -n 5 "$case_dir/mismatches")"
cp "$log" "$case_dir/usage.log" 2>/dev/null || fail "no usage log at $log"
log_lines | LC_ALL=C sort >"$case_dir/lines"
if ! cmp -s "$case_dir/expected-lines" "$case_dir/lines"; then
  fail "the usage log is not the expected whole lines (- expected, + logged):"
  diff "$case_dir/expected-lines" "$case_dir/lines" | head -n 20 >&2
fi
# In the log's own order, each error line is followed by the entry of the same run record.
awk '
  pending != "" {
    if (index($0, pending " compile ") != 1) { print "line " NR - 1 " is not followed by its entry"; bad = 1 }
    pending = ""
  }
  / erreur / { pending = substr($0, 1, index($0, "# erreur ")) }
  END { if (pending != "") { print "the last line is an error line"; bad = 1 } exit bad }
' "$case_dir/usage.log" >"$case_dir/order" || fail "$(head -n 5 "$case_dir/order")"
printf '  %d lines: %d error lines, each directly before its own entry\n' "$(grep -c . "$case_dir/usage.log")" \
  "$(grep -c ' erreur ' "$case_dir/usage.log")"
[ ! -e "$incident" ] || fail "an incident was filed: $(head -n 3 "$incident")"
end_case

finish_tests
