# A busy hour on the test site: 200 students start a first-year build at the same moment, each
# in a directory of their own, with a gnatmake that takes a little while and ends with one of
# several statuses. Every orvik ends with its compiler's status; the usage log holds every build
# entry's two halves whole (halves of different builds may alternate, but no half is ever cut);
# with a usage log that cannot be opened, the incident file holds one whole line per build.
source "$(dirname "$0")/lib.sh"

use_testsite
uid=$(id -u)
runs=200
# The status of gnatmake in directory run<i> is statuses[i % 6].
statuses=(0 1 4 0 2 255)

# The site script adds one switch; no library is needed, gnatmake is a stub.
mkdir -p "$sources"
printf '#!/bin/sh\necho "-cargs -gnatwa"\n' >"$sources/no_unison_gtkadaconfig"
chmod 755 "$sources/no_unison_gtkadaconfig"

# prepare_runs: a stub gnatmake, a group file, and directories run1..run200 each holding
# p<i>.adb; even-numbered programs use the actor Ecran, odd-numbered ones none.
prepare_runs() {
  mkdir "$case_dir/bin"
  cat >"$case_dir/bin/gnatmake" <<STUB
#!/bin/sh
echo "gnatmake \$*"
n=\${PWD##*/run}
sleep 0.3
set -- ${statuses[*]}
shift \$((n % \$#))
exit \$1
STUB
  chmod +x "$case_dir/bin/gnatmake"
  printf 'premiere ligne\nc\n' >"$case_home/.xdataz"
  local i
  for i in $(seq 1 $runs); do
    mkdir "$case_dir/run$i"
    if [ $((i % 2)) -eq 0 ]; then
      printf 'with Ecran;\nprocedure P%d is\nbegin\n   null;\nend P%d;\n' "$i" "$i" >"$case_dir/run$i/p$i.adb"
    else
      printf 'procedure P%d is\nbegin\n   null;\nend P%d;\n' "$i" "$i" >"$case_dir/run$i/p$i.adb"
    fi
  done
}

# start_runs: starts the 200 builds together, as eleve1..eleve200, from $case_dir with
# ORVIK_SOURCE=run<i>/p<i>.adb, and waits for them; statuses are left in run_status[i].
# Every run waits for a shared lock on a gate that the test holds exclusively until all are
# started; a run that comes later finds it open and does not wait.
run_status=()
wall_time=
start_runs() {
  local gate=$case_dir/gate i pids=() started
  exec 3>"$gate"
  flock -x 3
  for i in $(seq 1 $runs); do
    (cd "$case_dir" && exec env -i PATH="$case_dir/bin:$e2e_path" HOME="$case_home" USER="eleve$i" \
      ORVIK_SOURCE="run$i/p$i.adb" flock -s "$gate" "$ORVIK_TESTSITE_BIN") \
      >"$case_dir/run$i/out" 2>"$case_dir/run$i/err" 3>&- &
    pids+=($!)
  done
  started=$(date +%s%N)
  exec 3>&-
  for i in $(seq 1 $runs); do
    wait "${pids[$((i - 1))]}"
    run_status[i]=$?
  done
  wall_time=$((($(date +%s%N) - started) / 1000000))
  printf '  %d builds ended %d ms after the gate opened\n' "$runs" "$wall_time"
}

# check_runs: each build ended with its gnatmake's status and showed what a lone build shows.
check_runs() {
  local i dir search_path actors_line expected
  dir=$(cd "$case_dir" && pwd -P)
  for i in $(seq 1 $runs); do
    status=${run_status[i]}
    expect_status "${statuses[$((i % ${#statuses[@]}))]}"
    if [ $((i % 2)) -eq 0 ]; then
      search_path="${root}tarvo/:"
      actors_line=('[orvik] acteurs utilises : Ecran ')
    else
      search_path=
      actors_line=()
    fi
    capture expected eval 'orvik_header "$dir"; lines "${actors_line[@]}" \
      "[orvik] gnatmake -o \"p$i-exe\" \"p$i.adb\" \`$site_script\`  -largs -no-pie" \
      "[orvik] ADA_INCLUDE_PATH = $search_path" "gnatmake -o p$i-exe p$i.adb -cargs -gnatwa -largs -no-pie"'
    expect_text "standard output of run $i" "$expected" "$case_dir/run$i/out"
    expect_text "standard error of run $i" '' "$case_dir/run$i/err"
  done
}

begin_case '200 builds at once: each ends with its status, the usage log holds every half whole'
rm -rf "$log" "$incident"
prepare_runs
start_runs
check_runs
# What each build's entry must read after its time offset and date: "<i> TAB <status> TAB <first half>".
dir=$(cd "$case_dir" && pwd -P)
for i in $(seq 1 $runs); do
  actors=
  [ $((i % 2)) -ne 0 ] || actors=ecran
  printf '%d\t%d\tC#eleve%d#%d# compile %s/run%d/p%d.adb (%d bytes) %s .. \n' "$i" \
    "${statuses[$((i % ${#statuses[@]}))]}" "$i" "$uid" "$dir" "$i" "$i" \
    "$(stat -c %s "$case_dir/run$i/p$i.adb")" "$actors"
done >"$case_dir/halves"
cp "$log" "$case_dir/usage.log" 2>/dev/null || fail "no usage log at $log"
# The log is read as a sequence of halves: every line is zero or more first halves, then one
# second half. A first half is an offset and a date, then exactly the text expected for its
# build; a second half is "  *OK*" or "  *ERREUR* n" before the line end, and must close a build
# whose first half came earlier, is not yet closed, and whose gnatmake ended with that status.
# Anything else is a cut or mixed half.
if ! awk -F '\t' -v runs=$runs '
  FILENAME == ARGV[1] { first[$1] = $3; expected[$1] = $2; next }
  {
    rest = $0
    while (substr(rest, 1, 3) != "  *") {
      if (!match(rest, /^-?[0-9]+#[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]--[0-9][0-9]:[0-9][0-9]:[0-9][0-9]#/)) {
        print "log line " FNR ": no first half begins at [" rest "]"; bad = 1; next
      }
      rest = substr(rest, RLENGTH + 1)
      if (!match(rest, /^C#eleve[0-9]+#/)) { print "log line " FNR ": unknown build at [" rest "]"; bad = 1; next }
      i = substr(rest, 8, RLENGTH - 8)
      if (!(i in first) || substr(rest, 1, length(first[i])) != first[i]) {
        print "log line " FNR ": first half of build " i " is not whole: [" rest "]"; bad = 1; next
      }
      if (++seen[i] > 1) { print "first half of build " i " appears twice"; bad = 1 }
      ++open[expected[i]]
      ++in_flight
      if (in_flight > most) most = in_flight
      rest = substr(rest, length(first[i]) + 1)
    }
    if (rest == "  *OK*") s = 0
    else if (rest ~ /^  \*ERREUR\* [0-9]+$/) s = substr(rest, 12) + 0
    else { print "log line " FNR ": not a second half: [" rest "]"; bad = 1; next }
    if (open[s] + 0 == 0) { print "log line " FNR ": second half with status " s " closes no open build"; bad = 1; next }
    --open[s]
    --in_flight
    ++closed
  }
  END {
    for (i = 1; i <= runs; ++i) if (!(i in seen)) { print "no first half of build " i; bad = 1 }
    for (s in open) if (open[s] != 0) { print open[s] " builds with status " s " have no second half"; bad = 1 }
    if (closed != runs) { print closed " second halves, expected " runs; bad = 1 }
    printf "  at most %d builds had their first half logged and not their second\n", most
    exit bad
  }' "$case_dir/halves" "$case_dir/usage.log" >"$case_dir/log-check" 2>&1; then
  fail "the usage log is not 200 whole entries:"
  cat "$case_dir/log-check" >&2
else
  cat "$case_dir/log-check"
fi
[ "$(tail -c 1 "$case_dir/usage.log" | od -An -c | tr -d ' ')" = '\n' ] || fail 'the usage log does not end with a line end'
[ ! -e "$incident" ] || fail "an incident was filed: $(head -n 3 "$incident")"
end_case

begin_case '200 builds at once with a usage log that cannot be opened: 200 whole incident lines'
rm -rf "$log" "$incident"
mkdir "$log"
prepare_runs
start_runs
check_runs
incident_line="Impossible d'ouvrir $log  :  Sys_error(\"$log: Is a directory\")"
capture expected eval 'for i in $(seq 1 $runs); do lines "$incident_line"; done'
cp "$incident" "$case_dir/bigpb" 2>/dev/null || fail "no incident file at $incident"
expect_text 'incident file' "$expected" "$case_dir/bigpb"
[ -d "$log" ] && [ -z "$(ls -A "$log")" ] || fail 'the usage-log directory was changed'
end_case

finish_tests
