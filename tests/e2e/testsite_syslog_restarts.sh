# Delivery through restarts, with real rsyslog daemons configured from the deployment examples as
# shipped (the lab tries the central host again as a site's does, every 10 s at first): the central
# host stops, a class builds, the lab daemon is restarted while the central host is still away,
# more builds follow, then the central host comes back. orvik-report then reads exactly the builds
# that were made, none lost (a record that arrived twice counts once). Run over a few trials, it
# prints how long after the central host came back the queued records all arrived.
# ORVIK_RESTART_TRIALS sets the number of trials (3); ORVIK_RESTART_OUTAGE, how many seconds more
# the central host stays away after the last build (0), to measure the delay after a long outage,
# when the lab tries less often.
source "$(dirname "$0")/lib.sh"

use_testsite
lab_as_shipped=1
source "$(dirname "$0")/syslog_lib.sh"
runs=40
source "$(dirname "$0")/builds_lib.sh"
: "${ORVIK_TESTSITE_SYSLOG_BIN:?}" "${ORVIK_TESTSITE_SYSLOG_SOCKET:?}" "${ORVIK_REPORT_BIN:?}"
orvik=$ORVIK_TESTSITE_SYSLOG_BIN
socket=$ORVIK_TESTSITE_SYSLOG_SOCKET
host=lab-pc-31
trials=${ORVIK_RESTART_TRIALS:-3}
outage=${ORVIK_RESTART_OUTAGE:-0}
# Builds made after the lab daemon's restart, in each trial.
later=5

start_central local3
start_lab "$socket" "$host" "$central_port"

delays=()
for trial in $(seq 1 "$trials"); do
  begin_case "trial $trial: central host down, $runs builds, lab daemon restarted, $later builds, central host back: none lost"
  rm -rf "$log" "$incident"
  touch "$central_file"
  mark=$(wc -l <"$central_file")
  stop_central
  prepare_runs
  start_runs "$orvik"
  check_runs
  restart_lab
  for i in $(seq 1 "$later"); do
    mkdir -p "$case_dir/after$i"
    printf 'procedure A%d is\nbegin\n   null;\nend A%d;\n' "$i" "$i" >"$case_dir/after$i/a$i.adb"
    run_orvik "$case_dir" PATH="$case_dir/bin:$e2e_path" ORVIK_SOURCE="after$i/a$i.adb" -- "$orvik"
    [ "$status" = "$(tail -n 1 "$case_dir/statuses" | awk '{ print $NF }')" ] ||
      fail "build after$i ended with $status, its gnatmake with $(tail -n 1 "$case_dir/statuses")"
  done
  sleep $((1 + outage))
  [ "$(wc -l <"$central_file")" -eq "$mark" ] || fail 'entries arrived while the central host was down'
  back=$(date +%s%N)
  start_central local3 "$central_port"
  total=$((runs + later))
  arrived=
  for i in $(seq 1 1800); do
    if [ "$(wc -l <"$central_file")" -ge $((mark + total)) ]; then
      arrived=$(date +%s%N)
      break
    fi
    sleep 0.1
  done
  if [ -z "$arrived" ]; then
    fail "only $(($(wc -l <"$central_file") - mark)) of $total entries arrived within 180 s"
  else
    delays+=("$((arrived - back))")
    printf '  all %d entries arrived %d ms after the central host came back\n' "$total" $(((arrived - back) / 1000000))
  fi
  sleep 2 # a copy sent twice would come now
  tail -n +$((mark + 1)) "$central_file" >"$case_dir/arrived.log"
  # The batch's entries, each whole, with the lab's name.
  grep -v '/after[0-9]*/a[0-9]*\.adb' "$case_dir/arrived.log" |
    sed -E "s/^[A-Z][a-z][a-z] [ 1-3][0-9] [0-9:]{8} $host orvik\\[[0-9]+\\]: $stamp//" | LC_ALL=C sort -u >"$case_dir/entries"
  expected_entries >"$case_dir/expected-entries"
  if ! cmp -s "$case_dir/expected-entries" "$case_dir/entries"; then
    fail "the entries that arrived are not the $runs of the batch (- expected, + arrived):"
    diff "$case_dir/expected-entries" "$case_dir/entries" | head -n 10 >&2
  fi
  # orvik-report: exactly the builds made.
  run_orvik "$case_dir" -- "$ORVIK_REPORT_BIN" --csv report arrived.log
  [ "$status" = 0 ] || fail "orvik-report ended with $status: $(cat "$case_dir/err")"
  rows=$(tail -n +2 "$case_dir/report/builds.csv" | grep -c .)
  [ "$rows" = "$total" ] || fail "orvik-report read $rows builds, expected $total"
  [ "$(tail -n +2 "$case_dir/report/builds.csv" | tr -d '\r' | grep -c ",$host\$")" = "$total" ] ||
    fail "not every build is from $host"
  duplicates=$(tr -d '\r' <"$case_dir/report/skipped.csv" | sed -n 's/^duplicate,//p')
  [ "$(wc -l <"$case_dir/arrived.log")" = $((total + duplicates)) ] ||
    fail "$(wc -l <"$case_dir/arrived.log") lines arrived: $total builds and $duplicates duplicates do not make them"
  printf '  orvik-report read %d builds of %d made (%d lines arrived, %d skipped as duplicates)\n' "$rows" "$total" \
    "$(wc -l <"$case_dir/arrived.log")" "$duplicates"
  [ ! -e "$incident" ] || fail "an incident was filed: $(head -n 3 "$incident")"
  end_case
done

if [ "${#delays[@]}" -gt 0 ]; then
  printf 'queued records all at the central host after it came back, with the examples as shipped:'
  for d in "${delays[@]}"; do printf ' %.1f s' "$(awk -v d="$d" 'BEGIN { print d / 1e9 }')"; done
  printf '\n'
fi
finish_tests
