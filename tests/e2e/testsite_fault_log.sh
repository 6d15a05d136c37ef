# A site built with ORVIK_LOG_FAULTS: a first-year build that ends with status 1 on a fault of the
# student's program leaves one line in the usage log, naming the course rule it breaks and the very
# position the student was shown; a good program leaves its build entry alone; without
# ORVIK_VERIFS only the misspelt library can end a build; and the same builds on the site built
# without the option leave the log as they always did.
source "$(dirname "$0")/lib.sh"

use_testsite
: "${ORVIK_TESTSITE_FAULTS_BIN:?}"
uid=$(id -u)
stamp='-?[0-9]+#[0-9]{4}-[0-9]{2}-[0-9]{2}--[0-9]{2}:[0-9]{2}:[0-9]{2}#'

# The seven rules, each broken by a small program: rule|program (printf format)|message after the position.
see='Voir la STRUCTURE d'"'"'un programme Ada, page 4 du manuel.'
rules=(
  "1|procedure Mission1 is\nbegin\n   null;\nend Mission1;\nprocedure Autre is\n|Cette procedure n'est pas bien placee. $see"
  "2|procedure Mission1 is\n   X : Integer;\n   procedure P is\n|Les VARIABLES doivent etre definies dans un sous-programme ou juste avant le begin du programme principal."
  "3|procedure Mission1 is\n   procedure Trace is\n      procedure Q is\n|Cette procedure se situe dans le sous-programme Trace. Un sous-programme ne doit pas se situer dans un autre sous-programme (en 1ere annee en tout cas)."
  "4|with Ecran;\nfunction F return Integer is\n|Le programme doit commencer par 'procedure Mission1 is ...'. $see"
  "5|procedure Mission1 (N : Integer) is\n|La premiere procedure du programme doit etre SANS ARGUMENT : 'procedure Mission1 is ...'. $see"
  "6|procedure Mission1 is\nbegin\n   null;\nend;\n|missing identifier."
  "7|with Ecran; with Tarvo_Text_IO;\nprocedure Mission1 is\nbegin\n   null;\nend Mission1;\n|Vous avez mal ecrit le nom de l'acteur Tarvo. Verifier l'ecriture exacte dans le poly. "
)
good='with Ecran;\nprocedure Mission1 is\n   X : Integer;\nbegin\n   X := 1;\nend Mission1;\n'

mkdir -p "$sources"
printf '#!/bin/sh\necho "-cargs -gnatwa"\n' >"$sources/no_unison_gtkadaconfig"
chmod 755 "$sources/no_unison_gtkadaconfig"

# build PROGRAM VERIFS [BINARY]: builds PROGRAM as "td 3/p.adb" from the case directory, with a
# gnatmake that succeeds, ORVIK_VERIFS set to VERIFS ("unset": not set), on a fresh usage log.
build() {
  local program=$1 verifs=$2 binary=${3:-$ORVIK_TESTSITE_FAULTS_BIN}
  rm -rf "$log" "$incident" "$case_dir/td 3" "$case_dir/bin"
  mkdir -p "$case_dir/td 3" "$case_dir/bin"
  printf '#!/bin/sh\nexit 0\n' >"$case_dir/bin/gnatmake"
  chmod +x "$case_dir/bin/gnatmake"
  printf "$program" >"$case_dir/td 3/p.adb"
  local vars=(PATH="$case_dir/bin:$e2e_path" 'ORVIK_SOURCE=td 3/p.adb')
  [ "$verifs" = unset ] || vars+=(ORVIK_VERIFS="$verifs")
  run_orvik "$case_dir" "${vars[@]}" -- "$binary"
  dir=$(cd "$case_dir/td 3" && pwd -P)
  size=$(stat -c %s "$case_dir/td 3/p.adb")
}

# log_lines: the usage log's lines without their offset and date, or nothing when there is no log.
log_lines() {
  [ -f "$log" ] || return 0
  if grep -Evq "^$stamp" "$log"; then fail "a log line lacks its offset and date: $(cat "$log")"; fi
  sed -E "s/^$stamp//" "$log"
}

begin_case 'each rule broken: the message the student sees, status 1, and one line naming the rule there'
for entry in "${rules[@]}"; do
  IFS='|' read -r rule program message <<<"$entry"
  build "$program" 1
  expect_status 1
  # The position the student was shown.
  position=$(sed -nE 's/^p\.adb:([0-9]+):([0-9]+): .*$/\1:\2/p' "$case_dir/err")
  expect_text "rule $rule: standard error" "p.adb:$position: $message"$'\n' "$case_dir/err"
  grep -q 'acteurs utilises' "$case_dir/out" && [ "$rule" != 7 ] && fail "rule $rule: an actors line was shown"
  log_lines >"$case_dir/entries"
  expect_text "rule $rule: usage log" "Zinconnus#student#$uid# regle $rule $dir/p.adb ($size bytes) $position"$'\n' \
    "$case_dir/entries"
  [ ! -e "$incident" ] || fail "rule $rule: an incident was filed: $(cat "$incident")"
done
end_case

begin_case 'a good program: its build entry, and no fault line'
build "$good" 1
expect_status 0
log_lines >"$case_dir/entries"
expect_text 'usage log' "Zinconnus#student#$uid# compile $dir/p.adb ($size bytes) ecran ..   *OK*"$'\n' "$case_dir/entries"
end_case

begin_case 'without ORVIK_VERIFS, only the misspelt library ends a build and is logged as a fault'
for entry in "${rules[@]}"; do
  IFS='|' read -r rule program message <<<"$entry"
  build "$program" unset
  log_lines >"$case_dir/entries"
  if [ "$rule" = 7 ]; then
    expect_status 1
    expect_text "rule 7: usage log" "Zinconnus#student#$uid# regle 7 $dir/p.adb ($size bytes) 1:1"$'\n' "$case_dir/entries"
  else
    expect_status 0
    grep -q ' regle ' "$case_dir/entries" && fail "rule $rule: a fault line without ORVIK_VERIFS: $(cat "$case_dir/entries")"
    grep -Eq "^Zinconnus#student#$uid# compile $dir/p.adb \($size bytes\) " "$case_dir/entries" ||
      fail "rule $rule: no build entry: $(cat "$case_dir/entries")"
  fi
done
end_case

begin_case 'the site built without the option: the same builds leave the log as they always did'
for entry in "${rules[@]}"; do
  IFS='|' read -r rule program message <<<"$entry"
  build "$program" 1 "$ORVIK_TESTSITE_BIN"
  expect_status 1
  [ ! -s "$log" ] || fail "rule $rule: the log was written: $(cat "$log")"
done
build "$good" 1 "$ORVIK_TESTSITE_BIN"
log_lines >"$case_dir/off"
build "$good" 1
log_lines >"$case_dir/on"
cmp -s "$case_dir/off" "$case_dir/on" || fail "the good build's entry differs: $(cat "$case_dir/off") / $(cat "$case_dir/on")"
end_case

finish_tests
