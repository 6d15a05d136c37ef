# What every run prints first: the banner, an empty line and the working-directory line.
source "$(dirname "$0")/lib.sh"

begin_case 'the working directory cannot be determined'
mkdir "$case_dir/gone"
# The directory is removed while the program is about to start in it.
run_orvik "$case_dir" -- /bin/sh -c 'cd "$1" && rmdir "$1" && exec "$0"' "$ORVIK_BIN" "$case_dir/gone"
head -n 3 "$case_dir/out" >"$case_dir/first-lines"
capture expected lines 'This is orvik v0.82-mobile' '' '[orvik] (unknown)'
expect_text 'first three lines' "$expected" "$case_dir/first-lines"
end_case

begin_case 'only the current directory is searched for Makefile.2velda'
mkdir "$case_dir/sous dossier"
printf 'all:\n\t@echo should not run\n' >"$case_dir/Makefile.2velda"
run_orvik --merged "$case_dir/sous dossier" -- "$ORVIK_BIN"
head -n 3 "$case_dir/out" >"$case_dir/first-lines"
capture expected orvik_header "$case_dir/sous dossier"
expect_text 'first three lines' "$expected" "$case_dir/first-lines"
if grep -qe 'Compilation avec DEV-UZI' -e 'should not run' "$case_dir/out"; then
  fail "the Makefile mode ran for a makefile of the parent directory"
fi
end_case

finish_tests
