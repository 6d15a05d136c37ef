# A busy hour on the test site: 200 students start a first-year build at the same moment, each
# in a directory of their own, with a gnatmake that takes a random 0.2 to 1 s and ends with a
# random status that it records. Every orvik ends with its compiler's status; the usage log holds
# exactly one whole line per build, whose outcome is that build's; refusals started among builds
# leave one whole line each; with a usage log that cannot be opened, the incident file holds one
# whole line per build.
source "$(dirname "$0")/lib.sh"

use_testsite
source "$(dirname "$0")/builds_lib.sh"

begin_case '200 builds at once: each ends with its status, the usage log holds 200 whole entries'
rm -rf "$log" "$incident"
prepare_runs
start_runs
check_runs
expected_entries >"$case_dir/expected-entries"
cp "$log" "$case_dir/usage.log" 2>/dev/null || fail "no usage log at $log"
# Every line is an offset and a date followed by exactly one expected entry; each entry once.
grep -Evc "^$stamp" "$case_dir/usage.log" >"$case_dir/unstamped"
[ "$(cat "$case_dir/unstamped")" = 0 ] || fail "$(cat "$case_dir/unstamped") log lines do not begin with an offset and a date"
sed -E "s/^$stamp//" "$case_dir/usage.log" | LC_ALL=C sort >"$case_dir/entries"
if cmp -s "$case_dir/expected-entries" "$case_dir/entries"; then
  printf '  %d of %d entries whole, each with its own outcome\n' "$(grep -c . "$case_dir/usage.log")" "$runs"
else
  fail "the usage log is not $runs whole entries (- expected, + logged):"
  diff "$case_dir/expected-entries" "$case_dir/entries" | head -n 20 >&2
fi
[ "$(tail -c 1 "$case_dir/usage.log" | od -An -c | tr -d ' ')" = '\n' ] || fail 'the usage log does not end with a line end'
[ ! -e "$incident" ] || fail "an incident was filed: $(head -n 3 "$incident")"
end_case

begin_case 'refusals started among builds: one whole line each, none glued to an entry'
rm -rf "$log" "$incident"
prepare_runs
dir=$(cd "$case_dir" && pwd -P)
mkdir "$case_dir/refusals"
gate=$case_dir/gate
exec 3>"$gate"
flock -x 3
pids=()
# Builds 1 to 100, and 100 refusals: no ORVIK_SOURCE (three lines), a directory that is not
# there, a name without .adb.
for i in $(seq 1 100); do
  (cd "$case_dir" && exec env -i PATH="$case_dir/bin:$e2e_path" HOME="$case_home" USER="eleve$i" \
    ORVIK_SOURCE="run$i/p$i.adb" flock -s "$gate" "$ORVIK_TESTSITE_BIN") >/dev/null 2>&1 3>&- &
  pids+=($!)
  case $((i % 3)) in
    0) refusal=() ;;
    1) refusal=(ORVIK_SOURCE="nowhere$i/p.adb") ;;
    2) refusal=(ORVIK_SOURCE="run$i/p$i.txt") ;;
  esac
  (cd "$case_dir" && exec env -i PATH="$case_dir/bin:$e2e_path" HOME="$case_home" USER="refus$i" \
    "${refusal[@]}" flock -s "$gate" "$ORVIK_TESTSITE_BIN") >/dev/null 2>&1 3>&- &
  pids+=($!)
done
exec 3>&-
for pid in "${pids[@]}"; do wait "$pid"; done
{
  for i in $(seq 1 100); do
    case $((i % 3)) in
      0) lines '*** ORVIK version 0.82-mobile' "*** Erreur d'invocation de ORVIK." \
        "*** La variable d'environnement ORVIK_SOURCE n'est pas definie." ;;
      1) lines "Erreur avec la commande cd nowhere$i" ;;
      2) lines "*** Erreur : Le nom du fichier source 'p$i.txt' devrait se terminer par .adb" ;;
    esac
  done
  lines '(builds) 100'
} | LC_ALL=C sort >"$case_dir/expected-lines"
cp "$log" "$case_dir/usage.log" 2>/dev/null || fail "no usage log at $log"
{
  grep -Ev "^$stamp" "$case_dir/usage.log"
  grep -Ec "^${stamp}C#eleve[0-9]+#[0-9]+# compile $dir/run[0-9]+/p[0-9]+\.adb \([0-9]+ bytes\) (ecran)? \.\.   \*(OK\*|ERREUR\* [0-9]+)$" "$case_dir/usage.log" |
    sed 's/.*/(builds) &/'
} | LC_ALL=C sort >"$case_dir/lines"
if cmp -s "$case_dir/expected-lines" "$case_dir/lines"; then
  printf '  %d log lines: %d build entries and %d refusal lines, all whole\n' "$(grep -c . "$case_dir/usage.log")" \
    "$(grep -c . "$case_dir/statuses")" "$(grep -Evc "^$stamp" "$case_dir/usage.log")"
else
  fail "the usage log is not whole lines (- expected, + logged):"
  diff "$case_dir/expected-lines" "$case_dir/lines" | head -n 20 >&2
fi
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
