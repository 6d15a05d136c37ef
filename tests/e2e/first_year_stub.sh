# The first-year build's compile step seen from gnatmake's side: a stub gnatmake first on PATH
# records its arguments, working directory and search-path variables, then ends as the case
# asks. So the exact command, the search path and link arguments, the status passed on, and
# file names that must reach gnatmake unchanged without the shell running anything in them.
source "$(dirname "$0")/lib.sh"

root='/mnt/roduroru/1ere Annee/ADA/Sources/'
site_script='/mnt/roduroru/1ere\ Annee/ADA/Sources/no_unison_gtkadaconfig'
# What the shell says of the site script, absent from this machine; the build goes on without it.
no_script="sh: 1: ${root}no_unison_gtkadaconfig: not found"

# The stub writes one line per fact to $STUB_RECORD, says one line on each stream, then ends
# with $STUB_END: an exit status, "signal" (its shell dies of SIGTERM) or "interrupt-SIG"
# (the signal SIG to its whole process group, as a terminal's Ctrl-C or Ctrl-\ would).
make_stub() {
  mkdir "$case_dir/bin"
  cat >"$case_dir/bin/gnatmake" <<'STUB'
#!/bin/sh
{
  echo "cwd: $(pwd -P)"
  echo "ADA_INCLUDE_PATH=${ADA_INCLUDE_PATH-(unset)}"
  echo "ADA_OBJECTS_PATH=${ADA_OBJECTS_PATH-(unset)}"
  for arg in "$@"; do printf 'arg [%s]\n' "$arg"; done
} >>"$STUB_RECORD"
echo 'stub out'
echo 'stub err' >&2
case $STUB_END in
  signal)
    # The shell may have become this script itself.
    if [ "$(cat /proc/$PPID/comm)" = sh ]; then kill -TERM $PPID; else kill -TERM $$; fi
    sleep 5 ;;
  interrupt-*) kill -"${STUB_END#interrupt-}" 0; sleep 5; echo after ;;
  *) exit "$STUB_END" ;;
esac
STUB
  chmod +x "$case_dir/bin/gnatmake"
}

# stub_orvik DIR [NAME=VALUE...]: runs orvik in DIR with the stub first on PATH.
stub_orvik() {
  local dir=$1
  shift
  rm -f "$case_dir/record"
  run_orvik "$dir" PATH="$case_dir/bin:$e2e_path" STUB_RECORD="$case_dir/record" "$@" -- "$ORVIK_BIN"
}

# expect_record CWD SEARCH_PATH ARG...: the stub ran once, in CWD, with both variables equal to
# SEARCH_PATH, and with exactly these arguments.
expect_record() {
  local cwd=$1 search_path=$2 expected
  shift 2
  local args=("$@")
  capture expected eval 'lines "cwd: $cwd" "ADA_INCLUDE_PATH=$search_path" "ADA_OBJECTS_PATH=$search_path"
    printf "arg [%s]\n" "${args[@]}"'
  if [ -f "$case_dir/record" ]; then
    expect_text "what gnatmake was given" "$expected" "$case_dir/record"
  else
    fail 'gnatmake was not run'
  fi
}

# expect_streams DIR LINE...: standard output is the header for DIR, the lines and the stub's
# line, nothing after; standard error the shell's word on the site script and the stub's line.
expect_streams() {
  local dir=$1 expected
  shift
  local after=("$@")
  capture expected eval 'orvik_header "$dir"; lines "${after[@]}" "stub out"'
  expect_text 'standard output' "$expected" "$case_dir/out"
  expect_text 'standard error' "$(lines "$no_script" 'stub err')"$'\n' "$case_dir/err"
}

begin_case 'actors: exact argv and directory, each library directory once in first-seen order, link arguments once'
make_stub
mkdir "$case_dir/td 3"
cat >"$case_dir/td 3/p.adb" <<'ADA'
with Ada.Text_IO; with Image; with Dessin.Formes;
with Ecran; with IMAGE.Pixels; with Robot;
procedure P is
begin
   null;
end P;
ADA
# Most recent first: robot, image, ecran, dessin, image, ada. The robot directory has no final slash.
search_path="${root}robot:${root}tarvo/:${root}image/:${root}dessin/:"
jpeg="${root}image/image_jpeg.o"
for verifs in 1 unset; do
  vars=(ORVIK_SOURCE='td 3/p.adb' ADA_INCLUDE_PATH=/ailleurs ADA_OBJECTS_PATH=/ailleurs)
  [ $verifs = unset ] || vars+=(ORVIK_VERIFS=$verifs)
  stub_orvik "$case_dir" STUB_END=0 "${vars[@]}"
  expect_status 0
  expect_streams "$case_dir" '[orvik] acteurs utilises : Robot IMAGE Ecran Dessin Image Ada ' \
    "[orvik] gnatmake -o \"p-exe\" \"p.adb\" \`$site_script\`  -ljpeg \"$jpeg\" -largs -no-pie" \
    "[orvik] ADA_INCLUDE_PATH = $search_path"
  expect_record "$(cd "$case_dir/td 3" && pwd -P)" "$search_path" \
    -o p-exe p.adb -ljpeg "$jpeg" -largs -no-pie
done
end_case

begin_case '3,000 with clauses naming the image library: its link arguments once, the command runs'
make_stub
{
  for i in $(seq 1 1000); do printf 'with Image; with Image.Pixels; with Ecran;\n'; done
  printf 'procedure P is\nbegin\n   null;\nend P;\n'
} >"$case_dir/p.adb"
stub_orvik "$case_dir" STUB_END=0 ORVIK_SOURCE=p.adb
expect_status 0
expect_record "$(cd "$case_dir" && pwd -P)" "${root}tarvo/:${root}image/:" \
  -o p-exe p.adb -ljpeg "${root}image/image_jpeg.o" -largs -no-pie
end_case

begin_case 'no actors: both variables set to the empty text, two blanks before -largs'
make_stub
printf 'procedure P is\nbegin\n   null;\nend P;\n' >"$case_dir/p.adb"
stub_orvik "$case_dir" STUB_END=0 ORVIK_SOURCE=p.adb ORVIK_VERIFS=1 ADA_INCLUDE_PATH=/ailleurs \
  ADA_OBJECTS_PATH=/ailleurs
expect_status 0
expect_streams "$case_dir" "[orvik] gnatmake -o \"p-exe\" \"p.adb\" \`$site_script\`  -largs -no-pie" \
  '[orvik] ADA_INCLUDE_PATH = '
expect_record "$(cd "$case_dir" && pwd -P)" '' -o p-exe p.adb -largs -no-pie
end_case

begin_case "gnatmake's status is orvik's; a shell killed by a signal gives 255"
make_stub
printf 'with Ecran;\nprocedure P is\nbegin\n   null;\nend P;\n' >"$case_dir/p.adb"
while read -r end expected_status; do
  stub_orvik "$case_dir" STUB_END="$end" ORVIK_SOURCE=p.adb ORVIK_VERIFS=1
  expect_status "$expected_status"
  expect_streams "$case_dir" '[orvik] acteurs utilises : Ecran ' \
    "[orvik] gnatmake -o \"p-exe\" \"p.adb\" \`$site_script\`  -largs -no-pie" \
    "[orvik] ADA_INCLUDE_PATH = ${root}tarvo/:"
  expect_record "$(cd "$case_dir" && pwd -P)" "${root}tarvo/:" -o p-exe p.adb -largs -no-pie
done <<'CASES'
0 0
1 1
4 4
127 127
254 254
255 255
signal 255
CASES
end_case

begin_case 'Ctrl-C or Ctrl-\ during the compile ends gnatmake, not orvik'
make_stub
printf 'procedure P is\nbegin\n   null;\nend P;\n' >"$case_dir/p.adb"
for sig in INT QUIT; do
  rm -f "$case_dir/record"
  # setsid gives orvik a process group of its own, as a terminal would.
  run_orvik "$case_dir" PATH="$case_dir/bin:$e2e_path" STUB_RECORD="$case_dir/record" STUB_END="interrupt-$sig" \
    ORVIK_SOURCE=p.adb -- setsid -w /bin/sh -c 'ulimit -c 0; exec "$0"' "$ORVIK_BIN"
  expect_status 255
  expect_streams "$case_dir" "[orvik] gnatmake -o \"p-exe\" \"p.adb\" \`$site_script\`  -largs -no-pie" \
    '[orvik] ADA_INCLUDE_PATH = '
done
end_case

begin_case 'file names reach gnatmake unchanged and nothing in them is run'
make_stub
# A directory whose name would run commands if the shell ever saw it.
dir="$case_dir/dossier \$(touch pwned) \`touch pwned\` \"q\" \\"
mkdir "$dir"
# source name<TAB>the executable and the source as the command line shows them
while IFS=$'\t' read -r name exe_shown name_shown; do
  rm -f "$dir"/*
  printf 'procedure P is\nbegin\n   null;\nend P;\n' >"$dir/$name"
  stub_orvik "$case_dir" STUB_END=0 ORVIK_SOURCE="$dir/$name" ORVIK_VERIFS=1
  expect_status 0
  expect_streams "$case_dir" "[orvik] gnatmake -o \"$exe_shown\" \"$name_shown\" \`$site_script\`  -largs -no-pie" \
    '[orvik] ADA_INCLUDE_PATH = '
  expect_record "$(cd "$dir" && pwd -P)" '' -o "${name%.adb}-exe" "$name" -largs -no-pie
done <<'CASES'
mon prog.adb	mon prog-exe	mon prog.adb
it's; ls | wc >x & *.adb	it's; ls | wc >x & *-exe	it's; ls | wc >x & *.adb
a"b.adb	a\"b-exe	a\"b.adb
$HOME.adb	\$HOME-exe	\$HOME.adb
${IFS}x$1.adb	\${IFS}x\$1-exe	\${IFS}x\$1.adb
$(touch pwned).adb	\$(touch pwned)-exe	\$(touch pwned).adb
`touch pwned`.adb	\`touch pwned\`-exe	\`touch pwned\`.adb
"; touch pwned; ".adb	\"; touch pwned; \"-exe	\"; touch pwned; \".adb
a\b.adb	a\\b-exe	a\\b.adb
fin\.adb	fin\\-exe	fin\\.adb
\".adb	\\\"-exe	\\\".adb
.adb	-exe	.adb
CASES
[ -z "$(find "$case_dir" -name pwned)" ] || fail "a command in a file name was run: $(find "$case_dir" -name pwned)"
end_case

begin_case 'the current directory vanishes before the compile: status 2, a message, nothing run'
make_stub
mkdir "$case_dir/td"
mkfifo "$case_dir/td/p.adb"
# The source is a pipe that this script holds open: orvik enters td, opens the pipe and waits
# for the program text; meanwhile td is removed.
exec 3<>"$case_dir/td/p.adb"
(cd "$case_dir" && exec env -i PATH="$case_dir/bin:$e2e_path" HOME="$case_home" USER=student \
  STUB_RECORD="$case_dir/record" STUB_END=0 ORVIK_SOURCE=td/p.adb ORVIK_VERIFS=1 "$ORVIK_BIN") \
  >"$case_dir/out" 2>"$case_dir/err" 3>&- &
orvik_pid=$!
for _ in $(seq 100); do
  ls -l "/proc/$orvik_pid/fd" 2>/dev/null | grep -q 'td/p.adb' && break
  sleep 0.1
done
rm "$case_dir/td/p.adb"
rmdir "$case_dir/td"
printf 'with Ecran;\nprocedure P is\nbegin\n   null;\nend P;\n' >&3
exec 3>&-
wait "$orvik_pid"
status=$?
expect_status 2
capture expected eval 'orvik_header "$case_dir"; lines "[orvik] acteurs utilises : Ecran "'
expect_text 'standard output' "$expected" "$case_dir/out"
expect_text 'standard error' "$(lines 'orvik: cannot read the current directory: No such file or directory')"$'\n' \
  "$case_dir/err"
[ ! -e "$case_dir/record" ] || fail 'gnatmake was run'
end_case

finish_tests
