# A lab machine's orvik whose usage log goes to facility local3 of its syslog daemon, with real
# rsyslog daemons: a lab one on the test site's socket forwarding over RELP to a central one that
# writes a file. 200 builds at once arrive as 200 whole entries with their own outcomes; refusal
# texts, fault lines and compiler-error lines (each directly before its entry) arrive as records;
# nothing is lost while the central host is down; a stalled daemon or a
# missing socket costs a build no more than its record, which becomes an incident, and the build
# ends with its compiler's status. The log file is never opened. orvik-report reads the central
# files, in rsyslog's traditional and high-precision formats, back into the builds that were made,
# each with the lab machine's name.
source "$(dirname "$0")/lib.sh"

use_testsite
source "$(dirname "$0")/syslog_lib.sh"
source "$(dirname "$0")/builds_lib.sh"
: "${ORVIK_TESTSITE_SYSLOG_BIN:?}" "${ORVIK_TESTSITE_SYSLOG_SOCKET:?}" "${ORVIK_REPORT_BIN:?}"
orvik=$ORVIK_TESTSITE_SYSLOG_BIN
socket=$ORVIK_TESTSITE_SYSLOG_SOCKET
host=lab-pc-12
# What the central file puts before each record's text.
prefix="[A-Z][a-z][a-z] [ 1-3][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] $host orvik\\[[0-9]+\\]: "
# The incident a record that cannot be sent leaves, as the incident file spells it.
send_failed() {
  printf 'Le syslog dans %s a \\195\\169chou\\195\\169  :  Sys_error("%s: %s")\n' "$socket" "$socket" "$1"
}

start_central local3
start_lab "$socket" "$host" "$central_port"

# mark_central: remembers how many lines the central file holds; arrived_since prints the texts
# of the lines written after that, without their prefix, and fails on a line without one.
mark=0
mark_central() {
  mark=0
  if [ -f "$central_file" ]; then mark=$(wc -l <"$central_file"); fi
}
arrived_since() {
  tail -n +$((mark + 1)) "$central_file" | awk -v prefix="^$prefix" '
    $0 !~ prefix { print "line without the lab prefix: [" substr($0, 1, 120) "]" >"/dev/stderr"; bad = 1; next }
    { sub(prefix, ""); print }
    END { exit bad }'
}

# wait_for_new COUNT [SECONDS]: waits until COUNT lines more than the mark have arrived, in both
# central files.
wait_for_new() {
  wait_for_lines "$central_file" $((mark + $1)) "${2:-30}" &&
    wait_for_lines "$central_precise_file" $((mark + $1)) "${2:-30}"
}

# report_central NAME: orvik-report's builds.csv, hosts.csv and skipped.csv, in $case_dir/NAME, for
# the lines of each central file written after the mark; fails when it does not end with status 0.
report_central() {
  local format
  for format in traditional precise; do
    local file=$central_file
    [ "$format" = traditional ] || file=$central_precise_file
    mkdir -p "$case_dir/$1"
    tail -n +$((mark + 1)) "$file" >"$case_dir/$1/$format.log"
    run_orvik "$case_dir" -- "$ORVIK_REPORT_BIN" --csv "$1/$format" "$1/$format.log"
    [ "$status" = 0 ] || fail "orvik-report on the $format central file ended with $status: $(cat "$case_dir/err")"
  done
}

# one_build DIR STATUS [NAME=VALUE...]: one build of DIR/p.adb with a gnatmake that ends with
# STATUS, under a generous timeout; its time in ms is left in $elapsed.
elapsed=
one_build() {
  local dir=$1 code=$2 started
  shift 2
  mkdir -p "$dir/bin"
  printf '#!/bin/sh\nexit %d\n' "$code" >"$dir/bin/gnatmake"
  chmod +x "$dir/bin/gnatmake"
  printf 'with Ecran;\nprocedure P is\nbegin\n   null;\nend P;\n' >"$dir/p.adb"
  started=$(date +%s%N)
  run_orvik "$dir" PATH="$dir/bin:$e2e_path" ORVIK_SOURCE=p.adb "$@" -- timeout -k 1 10 "$orvik"
  elapsed=$((($(date +%s%N) - started) / 1000000))
}

begin_case '200 builds at once: 200 whole entries at the central host, each with its outcome'
rm -rf "$log" "$incident"
mark_central
prepare_runs
start_runs "$orvik"
ended=$(date +%s%N)
wait_for_new $runs || fail "only $(($(wc -l <"$central_file") - mark)) of $runs entries arrived"
printf '  %d entries sent, all at the central host %d ms after the builds ended\n' "$runs" \
  $((($(date +%s%N) - ended) / 1000000))
sleep 0.5 # nothing more may come
arrived_since >"$case_dir/arrived" || fail 'a line at the central host lacks the lab prefix'
printf '  %d lines arrived\n' "$(grep -c . "$case_dir/arrived")"
check_runs
expected_entries >"$case_dir/expected-entries"
grep -Evc "^$stamp" "$case_dir/arrived" >"$case_dir/unstamped"
[ "$(cat "$case_dir/unstamped")" = 0 ] || fail "$(cat "$case_dir/unstamped") entries do not begin with an offset and a date"
sed -E "s/^$stamp//" "$case_dir/arrived" | LC_ALL=C sort >"$case_dir/entries"
if ! cmp -s "$case_dir/expected-entries" "$case_dir/entries"; then
  fail "the central file is not $runs whole entries (- expected, + arrived):"
  diff "$case_dir/expected-entries" "$case_dir/entries" | head -n 20 >&2
fi
[ ! -e "$log" ] || fail 'the log file was opened'
[ ! -e "$incident" ] || fail "an incident was filed: $(head -n 3 "$incident")"
# orvik-report on the central files: one row per build with its fields and outcome and the lab
# machine's name, nothing skipped.
report_central report
expected_entries | sed -E 's/  \*OK\*$/0/; s/  \*ERREUR\* ([0-9]+)$/\1/' |
  sed -E 's/^([^#]*)#([^#]*)#([^#]*)# compile (.*)\/([^/]*) \(([0-9]+) bytes\) (.*) \.\. ([0-9]+)$/\1,\2,\3,\4,\5,\6,\7,\8,lab-pc-12/' |
  LC_ALL=C sort >"$case_dir/expected-rows"
capture expected printf '%s\r\n' 'kind,count' 'refusal,0' 'orphan outcome,0' 'unrecognised,0' 'other program,0' 'fragment,0' 'orphan error,0' 'duplicate,0' \
  '"left out by --since, --until or --group",0'
for format in traditional precise; do
  tail -n +2 "$case_dir/report/$format/builds.csv" | tr -d '\r' | cut -d, -f3- | LC_ALL=C sort >"$case_dir/rows-$format"
  if ! cmp -s "$case_dir/expected-rows" "$case_dir/rows-$format"; then
    fail "builds.csv of the $format central file is not the $runs builds (- expected, + read):"
    diff "$case_dir/expected-rows" "$case_dir/rows-$format" | head -n 10 >&2
  fi
  expect_text "skipped.csv of the $format central file" "$expected" "$case_dir/report/$format/skipped.csv"
done
printf '  orvik-report read %d rows with host lab-pc-12 from each central file\n' \
  "$(grep -c ',lab-pc-12$' "$case_dir/rows-traditional")"
end_case

# expect_one_build NAME STATUS: orvik-report read the central files of report_central NAME as one
# build of outcome STATUS from lab-pc-12, nothing skipped.
expect_one_build() {
  local format
  for format in traditional precise; do
    [ "$(tail -n +2 "$case_dir/$1/$format/builds.csv" | grep -c .)" = 1 ] ||
      fail "builds.csv of the $format central file: $(tail -n +2 "$case_dir/$1/$format/builds.csv" | grep -c .) rows, expected 1"
    tail -n +2 "$case_dir/$1/$format/builds.csv" | tr -d '\r' | grep -qE ",$2,lab-pc-12\$" ||
      fail "the $format central file's build is not of outcome $2 from lab-pc-12: $(tail -c 120 "$case_dir/$1/$format/builds.csv")"
    if tr -d '\r' <"$case_dir/$1/$format/skipped.csv" | grep -q ',[1-9][0-9]*$'; then
      fail "the $format central file had pieces skipped: $(tr '\r\n' '  ' <"$case_dir/$1/$format/skipped.csv")"
    fi
  done
}

begin_case 'control bytes and UTF-8 reach orvik-report through the daemons as orvik escaped them'
rm -rf "$log" "$incident"
mark_central
# rsyslog writes a control byte it receives as '#' and three octal digits, which would split a
# field of the entry; orvik escapes its own first, so the daemons pass the text unchanged.
weird=$'td\n3\xc3\xa9\x7f'
one_build "$case_dir/$weird" 0 USER=$'al\tice\x1b]0;x'
expect_status 0
wait_for_new 1 || fail 'the entry did not arrive at the central host'
report_central report
expected="Zinconnus,al\\tice\\027]0;x,$(id -u),$(cd "$case_dir" && pwd -P)/td\\n3"$'\xc3\xa9'"\\127,p.adb,$(stat -c %s "$case_dir/$weird/p.adb"),ecran,0,lab-pc-12"
for format in traditional precise; do
  tail -n +2 "$case_dir/report/$format/builds.csv" | tr -d '\r' | cut -d, -f3- >"$case_dir/row-$format"
  expect_text "the row read from the $format central file" "$expected"$'\n' "$case_dir/row-$format"
done
end_case

begin_case 'refusal texts arrive as one record per line, control bytes escaped'
rm -rf "$log" "$incident"
mark_central
run_orvik "$case_dir" -- "$orvik"
expect_status 1
run_orvik "$case_dir" ORVIK_SOURCE=$'no\nwhere/p.adb' -- "$orvik"
expect_status 1
run_orvik "$case_dir" ORVIK_SOURCE=p.txt -- "$orvik"
expect_status 1
wait_for_new 5 || fail "only $(($(wc -l <"$central_file") - mark)) of 5 refusal lines arrived"
sleep 0.5
arrived_since >"$case_dir/arrived" || fail 'a line at the central host lacks the lab prefix'
expect_text 'refusal lines at the central host' "$(lines '*** ORVIK version 0.82-mobile' \
  "*** Erreur d'invocation de ORVIK." "*** La variable d'environnement ORVIK_SOURCE n'est pas definie." \
  'Erreur avec la commande cd no\nwhere' "*** Erreur : Le nom du fichier source 'p.txt' devrait se terminer par .adb")"$'\n' \
  "$case_dir/arrived"
[ ! -e "$log" ] || fail 'the log file was opened'
[ ! -e "$incident" ] || fail "an incident was filed: $(head -n 3 "$incident")"
end_case

begin_case 'fault lines arrive as records, read back with their rule and the lab machine'
rm -rf "$log" "$incident"
mark_central
mkdir -p "$case_dir/td"
printf 'procedure P is\n   X : Integer;\n   procedure Q is\n' >"$case_dir/td/p.adb"
run_orvik "$case_dir" ORVIK_SOURCE=td/p.adb ORVIK_VERIFS=1 -- "$orvik"
expect_status 1
grep -q '^p\.adb:2:4: Les VARIABLES' "$case_dir/err" || fail "the student saw: $(cat "$case_dir/err")"
size2=$(stat -c %s "$case_dir/td/p.adb")
printf 'with Tarvo_Text_IO;\nprocedure P is\nbegin\n   null;\nend P;\n' >"$case_dir/td/p.adb"
run_orvik "$case_dir" ORVIK_SOURCE=td/p.adb -- "$orvik"
expect_status 1
size7=$(stat -c %s "$case_dir/td/p.adb")
dir=$(cd "$case_dir/td" && pwd -P)
wait_for_new 2 || fail "only $(($(wc -l <"$central_file") - mark)) of 2 fault lines arrived"
sleep 0.5
arrived_since | sed -E 's/^-?[0-9]+#[0-9-]+--[0-9:]+#[^#]*#//' >"$case_dir/arrived" ||
  fail 'a line at the central host lacks the lab prefix'
expect_text 'fault lines at the central host' "$(lines \
  "student#$(id -u)# regle 2 $dir/p.adb ($size2 bytes) 2:4" \
  "student#$(id -u)# regle 7 $dir/p.adb ($size7 bytes) 1:1")"$'\n' "$case_dir/arrived"
report_central faults
for format in traditional precise; do
  tr -d '\r' <"$case_dir/faults/$format/faults.csv" | tail -n +2 | cut -d, -f4- >"$case_dir/rows"
  expect_text "faults.csv from the $format central file" "$(lines \
    "student,$(id -u),$dir,p.adb,$size2,2,4,2,$host" "student,$(id -u),$dir,p.adb,$size7,1,1,7,$host")"$'\n' \
    "$case_dir/rows"
done
[ ! -e "$log" ] || fail 'the log file was opened'
end_case

begin_case 'an incident: appended to the incident file and sent at err, kept apart from the entries'
rm -rf "$log" "$incident"
mark_central
# A limit of one process for the user running orvik leaves it unable to start the shell. The
# superuser is exempt from that limit, so it runs orvik as nobody, who must reach every file.
# A sanitizer build's leak checker needs a thread of its own at exit, which the limit forbids too.
chmod 755 "$e2e_root" "$case_dir"
: >"$incident"
chmod 666 "$incident" "$socket"
printf 'procedure P is\nbegin\n   null;\nend P;\n' >"$case_dir/p.adb"
limited=(/bin/bash -c 'ulimit -u 1 && exec "$0"' "$orvik")
entry_uid=$(id -u)
if [ "$entry_uid" -eq 0 ]; then
  entry_uid=65534
  limited=(setpriv --reuid=65534 --regid=65534 --clear-groups "${limited[@]}")
fi
run_orvik "$case_dir" ORVIK_SOURCE=p.adb ASAN_OPTIONS=detect_leaks=0 -- timeout -k 1 10 "${limited[@]}"
expect_status 99
argh='_ARGH_  :  cannot start /bin/sh: Resource temporarily unavailable'
cp "$incident" "$case_dir/bigpb"
expect_text 'incident file' "$(lines "$argh")"$'\n' "$case_dir/bigpb"
wait_for_lines "$central_incidents" 1 || fail 'the incident did not arrive at the central host'
wait_for_new 1 || fail 'the entry did not arrive at the central host'
sleep 0.5
sed -E "s/^$prefix//" "$central_incidents" >"$case_dir/incidents"
expect_text 'incidents at the central host' "$(lines "$argh")"$'\n' "$case_dir/incidents"
arrived_since | sed -E "s/^$stamp//" >"$case_dir/arrived"
expect_text 'entries at the central host' \
  "$(lines "Zinconnus#student#$entry_uid# compile $(cd "$case_dir" && pwd -P)/p.adb ($(stat -c %s "$case_dir/p.adb") bytes)  ..   *ERREUR* 99")"$'\n' \
  "$case_dir/arrived"
end_case

begin_case 'an entry too long for one record: its actors cut after a whole name, one whole line arrives'
rm -rf "$log" "$incident"
mark_central
mkdir "$case_dir/bin"
printf '#!/bin/sh\nexit 0\n' >"$case_dir/bin/gnatmake"
chmod +x "$case_dir/bin/gnatmake"
{
  for i in $(seq 1 2000); do echo 'with Ecran;'; done
  printf 'procedure P is\nbegin\n   null;\nend P;\n'
} >"$case_dir/p.adb"
run_orvik "$case_dir" PATH="$case_dir/bin:$e2e_path" ORVIK_SOURCE=p.adb -- "$orvik"
expect_status 0
wait_for_new 1 || fail 'the entry did not arrive'
sleep 0.5
arrived_since >"$case_dir/arrived" || fail 'a line at the central host lacks the lab prefix'
[ "$(grep -c . "$case_dir/arrived")" = 1 ] || fail "$(grep -c . "$case_dir/arrived") lines arrived, expected 1"
head="Zinconnus#student#$(id -u)# compile $(cd "$case_dir" && pwd -P)/p.adb ($(stat -c %s "$case_dir/p.adb") bytes) "
sed -E "s/^$stamp//" "$case_dir/arrived" >"$case_dir/entry"
grep -qxE "$(printf '%s' "$head" | sed 's/[][\.*^$()+?{}|]/\\&/g')ecran(, ecran)* \.\.\. \.\.   \*OK\*" "$case_dir/entry" ||
  fail "not a whole entry cut after an actor: [$(head -c 150 "$case_dir/entry")...$(tail -c 60 "$case_dir/entry")]"
printf '  2000 actors: one record of %d bytes of text arrived\n' "$(head -n 1 "$case_dir/arrived" | wc -c)"
# orvik-report reads the cut entry as the build it is.
report_central report
expect_one_build report 0
end_case

begin_case "a login and a directory too long for one record: cut after the actors, the outcome arrives"
rm -rf "$log" "$incident"
mark_central
mkdir "$case_dir/bin"
printf '#!/bin/sh\nexit 3\n' >"$case_dir/bin/gnatmake"
chmod +x "$case_dir/bin/gnatmake"
deep=$case_dir
for i in $(seq 1 15); do deep=$deep/$(printf "semaine$i%0200d" 0); done
deep=$deep/td3/sub
mkdir -p "$deep"
printf 'with Ecran;\nprocedure P is\nbegin\n   null;\nend P;\n' >"$deep/p.adb"
login=$(printf 'eve#%.0s' $(seq 1 3000))
run_orvik "$deep" PATH="$case_dir/bin:$e2e_path" USER="$login" ORVIK_SOURCE=p.adb -- "$orvik"
expect_status 3
wait_for_new 1 || fail 'the entry did not arrive'
sleep 0.5
arrived_since >"$case_dir/arrived" || fail 'a line at the central host lacks the lab prefix'
[ "$(grep -c . "$case_dir/arrived")" = 1 ] || fail "$(grep -c . "$case_dir/arrived") lines arrived, expected 1"
sed -E "s/^$stamp//" "$case_dir/arrived" >"$case_dir/entry"
first=$(cd "$case_dir" && pwd -P | cut -d/ -f2)
grep -qxE "Zinconnus#(eve\\\\035)+ \.\.\.#$(id -u)# compile /$first/ \.\.\. /td3/sub/p\.adb \([0-9]+ bytes\)  \.\.\. \.\.   \*ERREUR\* 3" \
  "$case_dir/entry" || fail "not an entry cut in its login and directory: [$(head -c 150 "$case_dir/entry")...$(tail -c 80 "$case_dir/entry")]"
[ "$(tr -cd '#' <"$case_dir/entry" | wc -c)" = 3 ] || fail "the entry holds $(tr -cd '#' <"$case_dir/entry" | wc -c) '#' after the offset"
printf '  a login of %d bytes in a directory of %d: one record of %d bytes of text arrived\n' "${#login}" "${#deep}" \
  "$(head -n 1 "$case_dir/arrived" | wc -c)"
report_central report
expect_one_build report 3
end_case

begin_case 'compiler-error lines arrive as records, each directly before its build entry, cut alike'
rm -rf "$log" "$incident"
mark_central
mkdir "$case_dir/bin"
cat >"$case_dir/bin/gnatmake" <<'STUB'
#!/bin/sh
printf '%s:3:4: error: une faute\n%s:3:4: error: suite\n' "$STUB_FILE" "$STUB_FILE" >&2
exit 4
STUB
chmod +x "$case_dir/bin/gnatmake"
printf 'with Ecran;\nprocedure P is\nbegin\n   null;\nend P;\n' >"$case_dir/p.adb"
run_orvik "$case_dir" PATH="$case_dir/bin:$e2e_path" ORVIK_SOURCE=p.adb STUB_FILE=p.adb -- "$orvik"
expect_status 4
# The same with a login and a directory too long for one record, and a long file name: the entry
# is cut in its login and directory, and the error line keeps the very same head.
deep=$case_dir
for i in $(seq 1 15); do deep=$deep/$(printf "semaine$i%0200d" 0); done
deep=$deep/td3/sub
mkdir -p "$deep"
cp "$case_dir/p.adb" "$deep/p.adb"
long_file=$(printf 'f%.0s' $(seq 1 3000)).adb
run_orvik "$deep" PATH="$case_dir/bin:$e2e_path" USER="$(printf 'eve#%.0s' $(seq 1 3000))" ORVIK_SOURCE=p.adb \
  STUB_FILE="$long_file" -- "$orvik"
expect_status 4
wait_for_new 4 || fail "only $(($(wc -l <"$central_file") - mark)) of 4 records arrived"
sleep 0.5
arrived_since | sed -E "s/^$stamp//" >"$case_dir/arrived" || fail 'a line at the central host lacks the lab prefix'
size=$(stat -c %s "$case_dir/p.adb")
head -n 2 "$case_dir/arrived" >"$case_dir/first"
expect_text 'the first build at the central host' "$(lines \
  "Zinconnus#student#$(id -u)# erreur $(cd "$case_dir" && pwd -P)/p.adb ($size bytes) p.adb:3:4 2 une faute" \
  "Zinconnus#student#$(id -u)# compile $(cd "$case_dir" && pwd -P)/p.adb ($size bytes) ecran ..   *ERREUR* 4")"$'\n' \
  "$case_dir/first"
tail -n +3 "$case_dir/arrived" >"$case_dir/cut"
[ "$(grep -c . "$case_dir/cut")" = 2 ] || fail "$(grep -c . "$case_dir/cut") records of the long build arrived, expected 2"
error_line=$(sed -n 1p "$case_dir/cut")
entry=$(sed -n 2p "$case_dir/cut")
[[ $error_line == *" erreur "* && $entry == *" compile "* ]] || fail 'the long build'"'"'s records are not an error line then its entry'
# The same record, login, directory, source and size in both, up to " bytes) ".
[ "${error_line%% bytes) *}" = "$(printf '%s' "${entry%% bytes) *}" | sed 's/# compile /# erreur /')" ] ||
  fail "the two records of the long build do not share their head: [${error_line:0:120}...] [${entry:0:120}...]"
[[ $error_line == *"/ ... /td3/sub/p.adb ($size bytes) "*":3:4 2 une faute" ]] ||
  fail "the long build's error line: [${error_line:0:100}...${error_line: -100}]"
[[ $entry == *" ..   *ERREUR* 4" ]] || fail "the long build's entry: [...${entry: -100}]"
for record in "$error_line" "$entry"; do
  [ "${#record}" -le 7960 ] || fail "a record of ${#record} bytes of text arrived"
done
printf '  a cut build: an error line of %d bytes and an entry of %d bytes of text arrived, in that order\n' \
  "${#error_line}" "${#entry}"
[ ! -e "$log" ] || fail 'the log file was opened'
[ ! -e "$incident" ] || fail "an incident was filed: $(head -n 3 "$incident")"
end_case

begin_case 'the central host down for a few seconds: the entries wait at the lab, none is lost'
rm -rf "$log" "$incident"
stop_central
mark_central
runs=40
prepare_runs
start_runs "$orvik"
check_runs
sleep 2
[ "$(wc -l <"$central_file")" -eq "$mark" ] || fail 'entries arrived while the central host was down'
started=$(date +%s%N)
start_central local3 "$central_port"
wait_for_new $runs || fail "only $(($(wc -l <"$central_file") - mark)) of $runs entries after the restart"
sleep 0.5
arrived_since >"$case_dir/arrived" || fail 'a line at the central host lacks the lab prefix'
printf '  %d entries made while the central host was down, %d lines arrived %d ms after its restart\n' "$runs" \
  "$(grep -c . "$case_dir/arrived")" $((($(date +%s%N) - started) / 1000000 - 500))
expected_entries >"$case_dir/expected-entries"
# Delivered at least once: a copy is the same line, time offset included, which orvik-report skips.
sed -E "s/^$stamp//" "$case_dir/arrived" | LC_ALL=C sort -u >"$case_dir/entries"
if ! cmp -s "$case_dir/expected-entries" "$case_dir/entries"; then
  fail "the entries that arrived are not the $runs expected (- expected, + arrived):"
  diff "$case_dir/expected-entries" "$case_dir/entries" | head -n 20 >&2
fi
[ ! -e "$incident" ] || fail "an incident was filed: $(head -n 3 "$incident")"
end_case

begin_case 'a stalled lab daemon with its queue full: the build ends with its status, the entry is an incident'
rm -rf "$log" "$incident"
kill -STOP "$(lab_daemon_pid)"
# Refusals fill the queue of the stopped daemon, three records each, until one is refused.
fillers=0
while [ ! -s "$incident" ] && [ "$fillers" -lt 20 ]; do
  run_orvik "$case_dir" -- "$orvik"
  fillers=$((fillers + 1))
done
[ -s "$incident" ] || fail "the queue never filled after $fillers refusals"
rm -f "$incident"
one_build "$case_dir/build" 3
printf '  queue full after %d refusals; a build then ended in %d ms\n' "$fillers" "$elapsed"
expect_status 3
capture expected send_failed 'Resource temporarily unavailable'
cp "$incident" "$case_dir/bigpb" 2>/dev/null || fail "no incident file at $incident"
expect_text 'incident file' "$expected" "$case_dir/bigpb"
# Once the daemon runs again, the queued records go on, and the dropped entry is not among them.
mark_central
kill -CONT "$(lab_daemon_pid)"
rm -f "$incident"
one_build "$case_dir/after" 0
expect_status 0
after=$(cd "$case_dir/after" && pwd -P)/p.adb
dropped=$(cd "$case_dir/build" && pwd -P)/p.adb
for i in $(seq 1 100); do
  grep -qF "compile $after (" "$central_file" && break
  sleep 0.1
done
grep -F "compile $after (" "$central_file" | grep -q ' ecran ..   \*OK\*$' ||
  fail 'the entry of the build after the stall did not arrive'
! grep -qF "compile $dropped (" "$central_file" || fail 'the dropped entry arrived'
[ ! -e "$incident" ] || fail "an incident was filed after the stall: $(head -n 3 "$incident")"
[ ! -e "$log" ] || fail 'the log file was opened'
end_case

begin_case 'the lab socket removed: the build ends with its status at once, the entry is an incident'
rm -rf "$log" "$incident"
rm -f "$socket"
one_build "$case_dir" 4
printf '  with no socket, a build ended in %d ms\n' "$elapsed"
expect_status 4
capture expected send_failed 'No such file or directory'
cp "$incident" "$case_dir/bigpb" 2>/dev/null || fail "no incident file at $incident"
expect_text 'incident file' "$expected" "$case_dir/bigpb"
[ ! -e "$log" ] || fail 'the log file was opened'
end_case

finish_tests
