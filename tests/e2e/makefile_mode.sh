# The Makefile mode, run as a student would: a directory holding Makefile.2velda is built
# by "make -f Makefile.2velda" there, and make's status becomes orvik's.
source "$(dirname "$0")/lib.sh"

announce='[orvik] Compilation avec DEV-UZI.'

# A student's source elsewhere, which this mode must not look at.
student_source() {
  mkdir -p "$case_dir/ailleurs"
  lines 'procedure Hello is' 'begin' '   null;' 'end Hello;' >"$case_dir/ailleurs/hello.adb"
  printf '%s' "$case_dir/ailleurs/hello.adb"
}

begin_case 'make succeeds: output order, directory, ORVIK_SOURCE ignored'
project="$case_dir/projet \"un\" \\ é"
mkdir "$project"
printf 'all:\n\t@echo "make runs in $$(pwd)"\n\t@echo on-stderr >&2\n\t@touch built\n' >"$project/Makefile.2velda"
source_file=$(student_source)
for verifs in 1 0; do
  run_orvik --merged "$project" ORVIK_SOURCE="$source_file" ORVIK_VERIFS=$verifs -- "$ORVIK_BIN"
  expect_status 0
  capture expected eval 'orvik_header "$project"; lines "$announce" "make runs in $project" on-stderr'
  expect_text "output with ORVIK_VERIFS=$verifs" "$expected" "$case_dir/out"
  [ -f "$project/built" ] || fail "make did not build in the project directory"
  rm -f "$project/built"
done
[ "$(ls -A "$case_dir/ailleurs")" = hello.adb ] || fail "something was written next to the student's source"
end_case

begin_case 'make fails with status 2'
printf 'all:\n\t@echo compiling\n\t@exit 3\n' >"$case_dir/Makefile.2velda"
run_orvik "$case_dir" -- "$ORVIK_BIN"
expect_status 2
capture expected eval 'orvik_header "$case_dir"; lines "$announce" compiling'
expect_text 'standard output' "$expected" "$case_dir/out"
expect_text 'standard error' "$(lines 'make: *** [Makefile.2velda:3: all] Error 3')"$'\n' "$case_dir/err"
end_case

begin_case 'any entry named Makefile.2velda selects the mode'
while read -r kind make_says; do
  dir="$case_dir/$kind"
  mkdir "$dir"
  case $kind in
    directory) mkdir "$dir/Makefile.2velda" ;;
    dangling-link) ln -s nowhere "$dir/Makefile.2velda" ;;
  esac
  run_orvik --merged "$dir" ORVIK_SOURCE="$(student_source)" -- "$ORVIK_BIN"
  expect_status 2
  capture expected eval 'orvik_header "$dir"; lines "$announce"; printf "%b" "$make_says"'
  expect_text "output with a $kind" "$expected" "$case_dir/out"
done <<'CASES'
directory make: *** Makefile.2velda: Is a directory.  Stop.\n
dangling-link make: Makefile.2velda: No such file or directory\nmake: *** No rule to make target 'Makefile.2velda'.  Stop.\n
CASES
end_case

begin_case 'make killed by a signal gives 255'
# The recipe kills make and the shell that runs it (the shell may also have become make itself).
cat >"$case_dir/Makefile.2velda" <<'MAKEFILE'
all:
	@echo before
	@shell=$$(cut -d' ' -f4 /proc/$$PPID/stat); \
	  if [ "$$(cat /proc/$$shell/comm)" = sh ]; then kill -9 $$shell; fi; kill -9 $$PPID; sleep 5
	@echo after
MAKEFILE
run_orvik "$case_dir" -- "$ORVIK_BIN"
expect_status 255
capture expected eval 'orvik_header "$case_dir"; lines "$announce" before'
expect_text 'standard output' "$expected" "$case_dir/out"
end_case

begin_case 'Ctrl-C or Ctrl-\ during make ends make, not orvik'
# setsid gives orvik a process group of its own, as a terminal would; "kill 0" in the
# recipe then signals orvik, its shell, make and the recipe at once.
for sig in INT QUIT; do
  printf 'all:\n\t@echo before\n\t@kill -%s 0; sleep 5\n\t@echo after\n' "$sig" >"$case_dir/Makefile.2velda"
  run_orvik "$case_dir" -- setsid -w /bin/sh -c 'ulimit -c 0; exec "$0"' "$ORVIK_BIN"
  expect_status 255
  capture expected eval 'orvik_header "$case_dir"; lines "$announce" before'
  expect_text "standard output after SIG$sig" "$expected" "$case_dir/out"
done
end_case

begin_case 'the exact make command, its directory, environment and status'
mkdir "$case_dir/bin" "$case_dir/projet 2"
cat >"$case_dir/bin/make" <<'STUB'
#!/bin/sh
printf 'argv:'
for arg in "$@"; do printf ' [%s]' "$arg"; done
echo
echo "cwd: $(pwd -P)"
echo "ADA_INCLUDE_PATH: ${ADA_INCLUDE_PATH-unset} ADA_OBJECTS_PATH: ${ADA_OBJECTS_PATH-unset}"
echo "ORVIK_SOURCE: ${ORVIK_SOURCE-unset}"
STUB
# The signals blocked and ignored in make, among the standard ones (the C library keeps
# a few real-time signals of its own ignored in every child it starts).
signal_state='while read -r name value; do
  case $name in SigBlk:|SigIgn:) echo "$name $((0x$value & 0x7fffffff))" ;; esac
done </proc/self/status'
printf '%s\n' "$signal_state" >>"$case_dir/bin/make"
cat >>"$case_dir/bin/make" <<'STUB'
case $STUB_END in
  shell-signal)
    shell=$(cut -d' ' -f4 /proc/$$/stat)
    if [ "$(cat /proc/$shell/comm)" = sh ]; then kill -TERM $shell; else kill -TERM $$; fi
    sleep 5 ;;
  *) exit "$STUB_END" ;;
esac
STUB
chmod +x "$case_dir/bin/make"
: >"$case_dir/projet 2/Makefile.2velda"
# The signal state make should start with: the one the test itself hands to its programs.
run_orvik "$case_dir" -- /bin/sh -c "$signal_state"
signals=$(cat "$case_dir/out")
for end in 0 7 255 shell-signal; do
  run_orvik --merged "$case_dir/projet 2" PATH="$case_dir/bin:$e2e_path" STUB_END=$end ORVIK_SOURCE=x.adb \
    -- "$ORVIK_BIN"
  expect_status "$( [ $end = shell-signal ] && echo 255 || echo $end)"
  capture expected eval 'orvik_header "$case_dir/projet 2"; lines "$announce" "argv: [-f] [Makefile.2velda]" \
    "cwd: $case_dir/projet 2" "ADA_INCLUDE_PATH: unset ADA_OBJECTS_PATH: unset" "ORVIK_SOURCE: x.adb" "$signals"'
  expect_text "output when make ends with $end" "$expected" "$case_dir/out"
done
end_case

begin_case 'make not found: the shell says so and its status is passed on'
mkdir "$case_dir/empty"
: >"$case_dir/Makefile.2velda"
run_orvik --merged "$case_dir" PATH="$case_dir/empty" -- "$ORVIK_BIN"
expect_status 127
capture expected eval 'orvik_header "$case_dir"; lines "$announce" "sh: 1: make: not found"'
expect_text 'output' "$expected" "$case_dir/out"
end_case

begin_case 'no process can be started: status 99 and nothing else'
: >"$case_dir/Makefile.2velda"
# A limit of one process for the user running orvik leaves it unable to start the shell.
# The superuser is exempt from that limit, so it runs orvik as nobody. A sanitizer build's
# leak checker needs a thread of its own at exit, which the limit forbids too.
chmod 755 "$e2e_root" "$case_dir"
if [ "$(id -u)" -eq 0 ]; then
  run_orvik "$case_dir" ASAN_OPTIONS=detect_leaks=0 -- setpriv --reuid=65534 --regid=65534 --clear-groups \
    /bin/bash -c 'ulimit -u 1 && exec "$0"' "$ORVIK_BIN"
else
  run_orvik "$case_dir" ASAN_OPTIONS=detect_leaks=0 -- /bin/bash -c 'ulimit -u 1 && exec "$0"' "$ORVIK_BIN"
fi
expect_status 99
capture expected eval 'orvik_header "$case_dir"; lines "$announce"'
expect_text 'standard output' "$expected" "$case_dir/out"
expect_text 'standard error' '' "$case_dir/err"
end_case

finish_tests
