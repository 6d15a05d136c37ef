# The first-year build, run as a student would, with the real gnatmake: the program named by
# ORVIK_SOURCE is checked, compiled in its own directory and the compiler's status passed on;
# every input that stops the build says why, with status 1 and nothing compiled.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_SOURCE_TREE:?}"
example=$ORVIK_SOURCE_TREE/examples/mission1/mission1.adb
site_script='/mnt/roduroru/1ere\ Annee/ADA/Sources/no_unison_gtkadaconfig'
base_path='/mnt/roduroru/1ere Annee/ADA/Sources/tarvo/:'
example_prints=$(lines 'carre pair : 4' 'carre pair : 16' 'somme des carres : 30')

# compile_command EXE SOURCE: the command line orvik must show and run for a program without
# link arguments (so two blanks after the site script's closing backquote).
compile_command() {
  printf 'gnatmake -o "%s" "%s" `%s`  -largs -no-pie' "$1" "$2" "$site_script"
}

# reference DIR COMMAND SEARCH_PATH: runs COMMAND through sh in DIR with the environment orvik
# gives it, leaving its standard output, standard error and status in $case_dir/ref.out,
# $case_dir/ref.err and $ref_status. What orvik shows after its own lines must be exactly this.
reference() {
  (cd "$1" && exec env -i PATH="$e2e_path" HOME="$case_home" USER=student \
    ADA_INCLUDE_PATH="$3" ADA_OBJECTS_PATH="$3" sh -c "$2") >"$case_dir/ref.out" 2>"$case_dir/ref.err"
  ref_status=$?
}

# expect_stdout LABEL DIR [LINE...]: the run's standard output is orvik's header for DIR, then the lines.
expect_stdout() {
  local label=$1 dir=$2 expected
  shift 2
  local after=("$@")
  capture expected eval 'orvik_header "$dir"; [ ${#after[@]} -eq 0 ] || lines "${after[@]}"'
  expect_text "$label" "$expected" "$case_dir/out"
}

# expect_compiled_output DIR ACTORS_LINE EXE SOURCE SEARCH_PATH: orvik's standard output and error
# are its header for DIR, the actors line (when not empty), the command, the search path, then
# exactly what the reference run of the command printed; the status is the reference's.
expect_compiled_output() {
  local dir=$1 actors=$2 search_path=$5 command expected
  command=$(compile_command "$3" "$4")
  capture expected eval 'orvik_header "$dir"; [ -z "$actors" ] || lines "$actors"
    lines "[orvik] $command" "[orvik] ADA_INCLUDE_PATH = $search_path"; cat "$case_dir/ref.out"'
  expect_text 'standard output' "$expected" "$case_dir/out"
  capture expected cat "$case_dir/ref.err"
  expect_text 'standard error' "$expected" "$case_dir/err"
  expect_status "$ref_status"
}

# expect_nothing_compiled DIR FILE...: DIR holds exactly the given files, besides the test's own
# (home, the captured outputs, the reference directory).
expect_nothing_compiled() {
  local dir=$1
  shift
  local listing
  listing=$(cd "$dir" && ls -A | grep -v -x -e home -e ref -e 'out' -e 'err' -e 'ref\.out' -e 'ref\.err' \
    -e 'run\.out' -e '.*\.expected' | LC_ALL=C sort)
  [ "$listing" = "$(printf '%s\n' "$@" | LC_ALL=C sort)" ] || fail "$dir holds: $(echo $listing)"
}

# A legal Ada program whose variable comes before its subprogram: gnatmake accepts it, orvik's
# check does not.
write_misplaced_variable() {
  cat >"$1" <<'ADA'
with Ada.Text_IO; use Ada.Text_IO;
procedure Faute is
   Total : Integer := 3;
   procedure Dire is
   begin
      Put_Line ("dit");
   end Dire;
begin
   Dire;
   Put_Line (Integer'Image (Total));
end Faute;
ADA
}
misplaced_message='faute.adb:3:4: Les VARIABLES doivent etre definies dans un sous-programme ou juste avant le begin du programme principal.'

begin_case 'the example compiles in its directory, runs, and orvik prints nothing after the compiler'
cp "$example" "$case_dir/mission1.adb"
mkdir "$case_dir/ref"
cp "$example" "$case_dir/ref/mission1.adb"
reference "$case_dir/ref" "$(compile_command mission1-exe mission1.adb)" "$base_path"
[ "$ref_status" -eq 0 ] || fail "the reference compile itself failed with $ref_status"
run_orvik "$case_dir" ORVIK_SOURCE=mission1.adb ORVIK_VERIFS=1 -- "$ORVIK_BIN"
# The shell ran the site script between the backquotes; this machine has none.
[ "$(head -n 1 "$case_dir/err")" = 'sh: 1: /mnt/roduroru/1ere Annee/ADA/Sources/no_unison_gtkadaconfig: not found' ] ||
  fail "the site script was not run by the shell: $(head -n 1 "$case_dir/err")"
expect_nothing_compiled "$case_dir" mission1.adb mission1.ali mission1.o mission1-exe
expect_compiled_output "$case_dir" '[orvik] acteurs utilises : Ada ' mission1-exe mission1.adb "$base_path"
if [ -x "$case_dir/mission1-exe" ]; then
  "$case_dir/mission1-exe" >"$case_dir/run.out"
  expect_text 'what the program prints' "$example_prints"$'\n' "$case_dir/run.out"
else
  fail 'no mission1-exe next to the source'
fi
end_case

begin_case 'a source path with a directory: orvik enters it and the executable appears there'
mkdir "$case_dir/ref"
cp "$example" "$case_dir/ref/mission1.adb"
reference "$case_dir/ref" "$(compile_command mission1-exe mission1.adb)" "$base_path"
for source in td3/mission1.adb td3//mission1.adb ./td3/mission1.adb "$case_dir/td3/mission1.adb" \
  td3/../td3/mission1.adb; do
  rm -rf "$case_dir/td3"
  mkdir "$case_dir/td3"
  cp "$example" "$case_dir/td3/mission1.adb"
  run_orvik "$case_dir" ORVIK_SOURCE="$source" ORVIK_VERIFS=1 -- "$ORVIK_BIN"
  expect_compiled_output "$case_dir" '[orvik] acteurs utilises : Ada ' mission1-exe mission1.adb "$base_path"
  expect_nothing_compiled "$case_dir" td3
  [ ! -e "$case_dir/mission1-exe" ] || fail "$source: an executable appeared in the starting directory"
  "$case_dir/td3/mission1-exe" >"$case_dir/run.out" 2>&1 || fail "$source: td3/mission1-exe did not run"
  expect_text "what td3/mission1-exe prints ($source)" "$example_prints"$'\n' "$case_dir/run.out"
done
end_case

begin_case 'a structural fault with ORVIK_VERIFS=1: its positioned message, status 1, nothing compiled'
for source in faute.adb "$case_dir/td 3/faute.adb"; do
  dir=$(dirname "$source")
  [ "$dir" = . ] && dir=$case_dir
  mkdir -p "$dir"
  write_misplaced_variable "$dir/faute.adb"
  run_orvik "$case_dir" ORVIK_SOURCE="$source" ORVIK_VERIFS=1 -- "$ORVIK_BIN"
  expect_status 1
  expect_stdout "standard output ($source)" "$case_dir"
  expect_text "standard error ($source)" "$misplaced_message"$'\n' "$case_dir/err"
  expect_nothing_compiled "$dir" faute.adb
done
end_case

begin_case 'the same fault with ORVIK_VERIFS other than exactly 1: gnatmake compiles it'
mkdir "$case_dir/ref"
write_misplaced_variable "$case_dir/ref/faute.adb"
reference "$case_dir/ref" "$(compile_command faute-exe faute.adb)" "$base_path"
for verifs in unset '' 0 ' 1' '1 ' 01 yes 11; do
  rm -f "$case_dir"/faute*
  write_misplaced_variable "$case_dir/faute.adb"
  if [ "$verifs" = unset ]; then
    run_orvik "$case_dir" ORVIK_SOURCE=faute.adb -- "$ORVIK_BIN"
  else
    run_orvik "$case_dir" ORVIK_SOURCE=faute.adb ORVIK_VERIFS="$verifs" -- "$ORVIK_BIN"
  fi
  expect_compiled_output "$case_dir" '[orvik] acteurs utilises : Ada ' faute-exe faute.adb "$base_path"
  "$case_dir/faute-exe" >"$case_dir/run.out" 2>&1 || fail "ORVIK_VERIFS=[$verifs]: faute-exe did not run"
  expect_text "what faute-exe prints (ORVIK_VERIFS=[$verifs])" "$(lines dit ' 3')"$'\n' "$case_dir/run.out"
done
end_case

begin_case 'a compile error: gnatmake status 4 passed on, no executable'
cat >"$case_dir/erreur.adb" <<'ADA'
procedure Erreur is
   X : Integer := "texte";
begin
   X := X + 1;
end Erreur;
ADA
mkdir "$case_dir/ref"
cp "$case_dir/erreur.adb" "$case_dir/ref/"
reference "$case_dir/ref" "$(compile_command erreur-exe erreur.adb)" ''
[ "$ref_status" -eq 4 ] || fail "the reference compile gave status $ref_status, not 4"
run_orvik "$case_dir" ORVIK_SOURCE=erreur.adb ORVIK_VERIFS=1 -- "$ORVIK_BIN"
expect_compiled_output "$case_dir" '' erreur-exe erreur.adb ''
expect_status 4
[ ! -e "$case_dir/erreur-exe" ] || fail 'an executable was made'
end_case

begin_case 'ORVIK_SOURCE not set: the three lines and status 1, whatever the arguments'
cp "$example" "$case_dir/mission1.adb"
run_orvik "$case_dir" ORVIK_VERIFS=1 -- "$ORVIK_BIN" mission1.adb --help
expect_status 1
expect_stdout 'standard output' "$case_dir" '*** ORVIK version 0.82-mobile' \
  "*** Erreur d'invocation de ORVIK." "*** La variable d'environnement ORVIK_SOURCE n'est pas definie."
expect_text 'standard error' '' "$case_dir/err"
expect_nothing_compiled "$case_dir" mission1.adb
end_case

begin_case 'source paths refused before anything is read: the message names the part at fault'
# ORVIK_SOURCE|the line after the header. x.ADB and notadir are files; td3 is a directory.
while IFS='|' read -r source message; do
  rm -rf "$case_dir/td3" "$case_dir/x.ADB" "$case_dir/notadir"
  mkdir "$case_dir/td3"
  cp "$example" "$case_dir/x.ADB"
  cp "$example" "$case_dir/td3/x.ADB"
  : >"$case_dir/notadir"
  run_orvik "$case_dir" ORVIK_SOURCE="$source" ORVIK_VERIFS=1 -- "$ORVIK_BIN"
  expect_status 1
  expect_stdout "standard output for [$source]" "$case_dir" "$message"
  expect_text "standard error for [$source]" '' "$case_dir/err"
  expect_nothing_compiled "$case_dir" td3 x.ADB notadir
  [ "$(ls -A "$case_dir/td3")" = x.ADB ] || fail "[$source]: something was written in td3"
done <<'CASES'
|*** Erreur : Le nom du fichier source '.' devrait se terminer par .adb
/nonexistent/x.txt|Erreur avec la commande cd /nonexistent
/nonexistent/x.adb|Erreur avec la commande cd /nonexistent
absent/x.adb|Erreur avec la commande cd absent
notadir/x.adb|Erreur avec la commande cd notadir
notadir/x.txt|Erreur avec la commande cd notadir
x.ADB|*** Erreur : Le nom du fichier source 'x.ADB' devrait se terminer par .adb
td3/x.ADB|*** Erreur : Le nom du fichier source 'x.ADB' devrait se terminer par .adb
x.Adb|*** Erreur : Le nom du fichier source 'x.Adb' devrait se terminer par .adb
x.adb |*** Erreur : Le nom du fichier source 'x.adb ' devrait se terminer par .adb
x.adb.txt|*** Erreur : Le nom du fichier source 'x.adb.txt' devrait se terminer par .adb
adb|*** Erreur : Le nom du fichier source 'adb' devrait se terminer par .adb
td3/|*** Erreur : Le nom du fichier source 'td3' devrait se terminer par .adb
/|*** Erreur : Le nom du fichier source '/' devrait se terminer par .adb
///|*** Erreur : Le nom du fichier source '/' devrait se terminer par .adb
CASES
end_case

begin_case 'a missing source in an existing directory: the warning, no actors, and gnatmake still runs'
for source in x.adb "$case_dir/td 3/x.adb"; do
  dir=$(dirname "$source")
  [ "$dir" = . ] && dir=$case_dir
  mkdir -p "$dir" "$case_dir/ref"
  reference "$case_dir/ref" "$(compile_command x-exe x.adb)" ''
  run_orvik "$case_dir" ORVIK_SOURCE="$source" ORVIK_VERIFS=1 -- "$ORVIK_BIN"
  expect_compiled_output "$case_dir" '[orvik warning]: Sys_error("x.adb: No such file or directory")' \
    x-exe x.adb ''
  [ "$status" -ne 0 ] || fail "$source: gnatmake found no source yet succeeded"
done
end_case

begin_case 'a misspelled base library: the message on standard error after the actors line, status 1'
# with clauses|ORVIK_VERIFS|actors line
while IFS='|' read -r withs verifs actors; do
  rm -f "$case_dir"/faute*
  printf '%s\nprocedure Faute is\nbegin\n   null;\nend Faute;\n' "$withs" >"$case_dir/faute.adb"
  run_orvik "$case_dir" ORVIK_SOURCE=faute.adb ORVIK_VERIFS="$verifs" -- "$ORVIK_BIN"
  expect_status 1
  expect_stdout "standard output for [$withs]" "$case_dir" "$actors"
  expect_text "standard error for [$withs]" \
    "faute.adb:1:1: Vous avez mal ecrit le nom de l'acteur Tarvo. Verifier l'ecriture exacte dans le poly. "$'\n' \
    "$case_dir/err"
  expect_nothing_compiled "$case_dir" faute.adb
done <<'CASES'
with Tarvo_Text_IO;|1|[orvik] acteurs utilises : Tarvo_Text_IO 
with TARVO_TEXT; with Ada.Text_IO;|1|[orvik] acteurs utilises : Ada TARVO_TEXT 
with Ada.Text_IO; with tarvo_text_io.Entiers;|0|[orvik] acteurs utilises : tarvo_text_io Ada 
with Tarvo; with Tarvo_Text;|1|[orvik] acteurs utilises : Tarvo_Text Tarvo 
CASES
end_case

finish_tests
