# The test site's usage log against a student who writes into it: a login or a directory that
# holds a whole entry leaves one line whose only raw '#' are the five of its run record, and the
# screen shows the names as they are; a student's `ulimit -f` never leaves part of a line in the
# log, whether SIGXFSZ is ignored or not, and the next build's line is whole.
source "$(dirname "$0")/lib.sh"

use_testsite
# The site script and $stamp, the time offset and date that open every entry.
source "$(dirname "$0")/builds_lib.sh"
uid=$(id -u)
failed_write="Le log dans $log a \\195\\169chou\\195\\169  :  Sys_error(\"$log: File too large\")"

# A stub gnatmake that says what it was given and ends with status 0, and a source in DIR.
make_stub() {
  mkdir -p "$case_dir/bin"
  printf '#!/bin/sh\necho "gnatmake $*"\n' >"$case_dir/bin/gnatmake"
  chmod +x "$case_dir/bin/gnatmake"
}
write_source() {
  mkdir -p "$1"
  printf 'with Ecran;\nprocedure P is\nbegin\n   null;\nend P;\n' >"$1/p.adb"
}

reset_site() {
  rm -rf "$log" "$incident"
}

# What the screen shows for a build of p.adb with its one actor, begun in directory $1.
build_screen() {
  orvik_header "$1"
  lines '[orvik] acteurs utilises : Ecran ' \
    "[orvik] gnatmake -o \"p-exe\" \"p.adb\" \`$site_script\`  -largs -no-pie" \
    "[orvik] ADA_INCLUDE_PATH = ${root}tarvo/:" \
    "gnatmake -o p-exe p.adb -cargs -gnatwa -largs -no-pie"
}

# expect_log_line TEXT: the log holds one line, TEXT after its offset and date, and no '#' but the
# five of its run record.
expect_log_line() {
  if [ ! -f "$log" ]; then
    fail "no usage log at $log"
    return
  fi
  sed -E "s/^$stamp//" "$log" >"$case_dir/entry"
  expect_text 'usage log after the offset and date' "$1"$'\n' "$case_dir/entry"
  [ "$(tr -cd '#' <"$log" | wc -c)" = 5 ] || fail "the log line holds $(tr -cd '#' <"$log" | wc -c) '#': $(cat "$log")"
}

forged_entry='601288634#2026-12-13--05:35:34#C#alice'
logged_forged_entry='601288634\0352026-12-13--05:35:34\035C\035alice'

begin_case "a login holding another student's entry: one line, the login's '#' escaped"
make_stub
reset_site
write_source "$case_dir/td3"
real=$(cd "$case_dir/td3" && pwd -P)
run_orvik "$case_dir/td3" PATH="$case_dir/bin:$e2e_path" ORVIK_SOURCE=p.adb \
  USER="bob#1002# compile /home/bob/td3/mission1.adb (745 bytes) ada ..   *OK*$forged_entry" -- "$ORVIK_TESTSITE_BIN"
expect_status 0
capture expected build_screen "$real"
expect_text 'standard output' "$expected" "$case_dir/out"
expect_log_line "Zinconnus#bob\\0351002\\035 compile /home/bob/td3/mission1.adb (745 bytes) ada ..   *OK*$logged_forged_entry#$uid# compile $real/p.adb ($(stat -c %s "$real/p.adb") bytes) ecran ..   *OK*"
end_case

begin_case "a directory named after another student's entry: one line, the directory's '#' escaped"
make_stub
reset_site
offset=$(($(date +%s) - 1195851500))
now=$(date +%Y-%m-%d--%H:%M:%S)
dir="x.adb (1 bytes)  ..   *OK*$offset#$now#C#bob#1002# compile /home/bob/td3"
write_source "$case_dir/$dir"
real=$(cd "$case_dir" && pwd -P)
run_orvik "$case_dir" PATH="$case_dir/bin:$e2e_path" ORVIK_SOURCE="$dir/p.adb" -- "$ORVIK_TESTSITE_BIN"
expect_status 0
capture expected build_screen "$real"
expect_text 'standard output' "$expected" "$case_dir/out"
expect_log_line "Zinconnus#student#$uid# compile $real/x.adb (1 bytes)  ..   *OK*$offset\\035$now\\035C\\035bob\\0351002\\035 compile /home/bob/td3/p.adb ($(stat -c %s "$case_dir/$dir/p.adb") bytes) ecran ..   *OK*"
end_case

begin_case "refusals naming a '#': the name as written on screen, escaped in the log"
reset_site
# ORVIK_SOURCE|what the screen shows after the header|what the log holds
while IFS='|' read -r source shown logged; do
  reset_site
  run_orvik "$case_dir" ORVIK_SOURCE="$source" -- "$ORVIK_TESTSITE_BIN"
  expect_status 1
  capture expected eval 'orvik_header "$(cd "$case_dir" && pwd -P)"; lines "$shown"'
  expect_text "$source: standard output" "$expected" "$case_dir/out"
  expect_text "$source: usage log" "$logged"$'\n' "$log"
done <<'CASES'
no#1#where/p.adb|Erreur avec la commande cd no#1#where|Erreur avec la commande cd no\0351\035where
p#1#.txt|*** Erreur : Le nom du fichier source 'p#1#.txt' devrait se terminer par .adb|*** Erreur : Le nom du fichier source 'p\0351\035.txt' devrait se terminer par .adb
CASES
end_case

begin_case 'ulimit -f a few blocks above the log: no part of a line, an incident, the next line whole'
make_stub
# 2,000 actors make a line of about 14 kB, more than the few blocks of room.
mkdir -p "$case_dir/big"
{
  for _ in $(seq 1 2000); do echo 'with Ecran;'; done
  printf 'procedure P is\nbegin\n   null;\nend P;\n'
} >"$case_dir/big/p.adb"
# how the student limits the size|SIGXFSZ|whether the line is written
while IFS='|' read -r limit xfsz written; do
  reset_site
  # Whole lines of earlier builds, 20,100 bytes: not a whole number of blocks.
  for _ in $(seq 1 201); do printf '%099d\n' 0; done >"$log"
  cp "$log" "$case_dir/log.before"
  blocks=$(($(stat -c %s "$log") / 1024 + 3))
  trap_xfsz=:
  [ "$xfsz" = ignored ] && trap_xfsz="trap '' XFSZ"
  run_orvik "$case_dir/big" PATH="$case_dir/bin:$e2e_path" ORVIK_SOURCE=p.adb -- \
    bash -c "ulimit $limit \"\$1\" && $trap_xfsz && exec \"\$0\"" "$ORVIK_TESTSITE_BIN" "$blocks"
  expect_status 0
  if [ "$written" = no ]; then
    expect_text "$limit, SIGXFSZ $xfsz: usage log" "$(cat "$case_dir/log.before")"$'\n' "$log"
    cp "$incident" "$case_dir/bigpb" 2>/dev/null || : >"$case_dir/bigpb"
    expect_text "$limit, SIGXFSZ $xfsz: incident file" "$failed_write"$'\n' "$case_dir/bigpb"
  else
    [ "$(wc -l <"$log")" = 202 ] && tail -n 1 "$log" | grep -q ' ecran ..   \*OK\*$' ||
      fail "$limit, SIGXFSZ $xfsz: the soft limit was not raised: $(tail -c 100 "$log")"
    [ ! -e "$incident" ] || fail "$limit, SIGXFSZ $xfsz: an incident was filed: $(cat "$incident")"
  fi
  # The next build, without the limit: its line follows the earlier ones, whole.
  lines_before=$(wc -l <"$log")
  run_orvik "$case_dir/big" PATH="$case_dir/bin:$e2e_path" ORVIK_SOURCE=p.adb -- "$ORVIK_TESTSITE_BIN"
  expect_status 0
  [ "$(wc -l <"$log")" = $((lines_before + 1)) ] || fail "$limit, SIGXFSZ $xfsz: the next build left no whole line"
  tail -n 1 "$log" | grep -qE "^-?[0-9]+#[0-9-]+--[0-9:]+#Zinconnus#student#$uid# compile .* ecran ..   \\*OK\\*\$" ||
    fail "$limit, SIGXFSZ $xfsz: the next line is not a whole entry: $(tail -n 1 "$log" | head -c 120)"
done <<'CASES'
-f|ignored|no
-f|default|no
-S -f|ignored|yes
CASES
end_case

finish_tests
