# A busy hour on the test site, for the scripts that start many first-year builds at once;
# sourced after lib.sh and use_testsite.
#
#   prepare_runs            a stub gnatmake, a group file, directories run1..run$runs
#   start_runs [PROGRAM]    starts the builds together and waits; statuses in run_status[i]
#   check_runs              each ended with its gnatmake's status, showing what a lone build
#                           shows; the recorded statuses in recorded[i]
#   expected_entries        the build entries the runs must leave, sorted, each without the
#                           time offset and date that open it ($stamp matches those)
#
# Each gnatmake takes a random 0.2 to 1 s and ends with a random status that it records.
# Even-numbered programs use the actor Ecran, odd-numbered ones none.

runs=${runs:-200}
# The statuses gnatmake picks from.
statuses=(0 1 4 0 2 255)
# A date stamp's shape, and the time offset and date that open every entry.
stamp='-?[0-9]+#[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]--[0-9][0-9]:[0-9][0-9]:[0-9][0-9]#'

# The site script adds one switch; no library is needed, gnatmake is a stub.
mkdir -p "$sources"
printf '#!/bin/sh\necho "-cargs -gnatwa"\n' >"$sources/no_unison_gtkadaconfig"
chmod 755 "$sources/no_unison_gtkadaconfig"

prepare_runs() {
  mkdir "$case_dir/bin"
  cat >"$case_dir/bin/gnatmake" <<STUB
#!/bin/sh
echo "gnatmake \$*"
set -- \$(awk -v seed=\$\$ 'BEGIN { srand(seed); printf "%.3f %d", 0.2 + 0.8 * rand(), int(rand() * 1000) }')
sleep \$1
set -- \$((\$2 % ${#statuses[@]})) ${statuses[*]}
shift \$((\$1 + 1))
echo "\${PWD##*/run} \$1" >>"$case_dir/statuses"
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

# start_runs [PROGRAM]: starts the builds together with PROGRAM (the test site's orvik by
# default), as eleve1..eleve$runs, from $case_dir with ORVIK_SOURCE=run<i>/p<i>.adb, and waits
# for them. Every run waits for a shared lock on a gate that the test holds exclusively until
# all are started; a run that comes later finds it open and does not wait.
run_status=()
wall_time=
start_runs() {
  local program=${1:-$ORVIK_TESTSITE_BIN} gate=$case_dir/gate i pids=() started
  exec 3>"$gate"
  flock -x 3
  for i in $(seq 1 $runs); do
    (cd "$case_dir" && exec env -i PATH="$case_dir/bin:$e2e_path" HOME="$case_home" USER="eleve$i" \
      ORVIK_SOURCE="run$i/p$i.adb" flock -s "$gate" "$program") \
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

recorded=()
check_runs() {
  local i dir search_path actors_line expected n s
  dir=$(cd "$case_dir" && pwd -P)
  recorded=()
  while read -r n s; do
    [ -z "${recorded[n]-}" ] || fail "gnatmake ran twice for build $n"
    recorded[n]=$s
  done <"$case_dir/statuses"
  for i in $(seq 1 $runs); do
    if [ -z "${recorded[i]-}" ]; then
      fail "gnatmake did not run for build $i"
      continue
    fi
    status=${run_status[i]}
    expect_status "${recorded[i]}"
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

expected_entries() {
  local i dir actors outcome uid
  dir=$(cd "$case_dir" && pwd -P)
  uid=$(id -u)
  for i in $(seq 1 $runs); do
    actors=
    [ $((i % 2)) -ne 0 ] || actors=ecran
    outcome='  *OK*'
    [ "${recorded[i]-0}" = 0 ] || outcome="  *ERREUR* ${recorded[i]}"
    printf 'C#eleve%d#%d# compile %s/run%d/p%d.adb (%d bytes) %s .. %s\n' "$i" "$uid" "$dir" "$i" "$i" \
      "$(stat -c %s "$case_dir/run$i/p$i.adb")" "$actors" "$outcome"
  done | LC_ALL=C sort
}
