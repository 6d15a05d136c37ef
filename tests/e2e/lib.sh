# Helpers shared by the end-to-end tests; each test script sources this file.
#
# A script runs its cases one by one:
#   begin_case "name"        fresh directory $case_dir (with a home directory $case_home)
#   run_orvik ...            runs a program there with an environment built from scratch
#   expect_status / expect_text / fail
#   end_case                 removes the directory, or keeps it and prints its path on failure
# and ends with finish_tests, whose status is that of the whole script.

set -u

: "${ORVIK_BIN:?ORVIK_BIN must name the orvik program}"

e2e_name=$(basename "$0" .sh)
e2e_root=$(mktemp -d "${TMPDIR:-/tmp}/orvik-e2e-$e2e_name.XXXXXX") || exit 1
e2e_failures=0
e2e_cases=0
case_name=
case_dir=
case_home=
case_failed=0
status=

# The PATH every run gets unless the case passes its own.
e2e_path=/usr/local/bin:/usr/bin:/bin

begin_case() {
  case_name=$1
  case_failed=0
  e2e_cases=$((e2e_cases + 1))
  case_dir=$(mktemp -d "$e2e_root/case$e2e_cases.XXXXXX") || exit 1
  case_home=$case_dir/home
  mkdir "$case_home"
}

fail() {
  printf 'FAIL [%s]: %s\n' "$case_name" "$*" >&2
  case_failed=1
}

end_case() {
  if [ "$case_failed" -ne 0 ]; then
    printf 'FAILED %s -- its directory is kept: %s\n' "$case_name" "$case_dir" >&2
    e2e_failures=$((e2e_failures + 1))
  else
    printf 'ok %s\n' "$case_name"
    rm -rf "$case_dir"
  fi
}

finish_tests() {
  if [ "$e2e_failures" -ne 0 ]; then
    printf '%s: %d of %d cases failed; kept under %s\n' "$e2e_name" "$e2e_failures" "$e2e_cases" "$e2e_root" >&2
    exit 1
  fi
  rm -rf "$e2e_root"
  printf '%s: %d cases passed\n' "$e2e_name" "$e2e_cases"
  exit 0
}

# run_orvik [--merged] DIR [NAME=VALUE ...] -- PROGRAM [ARG ...]
# Runs PROGRAM in DIR with only PATH, HOME, USER and the given variables set (a given
# PATH, HOME or USER replaces the default). Standard output goes to $case_dir/out and
# standard error to $case_dir/err, or both to $case_dir/out with --merged; the exit
# status is left in $status.
run_orvik() {
  local merged=0
  if [ "$1" = --merged ]; then
    merged=1
    shift
  fi
  local dir=$1
  shift
  local vars=()
  while [ "$1" != -- ]; do
    vars+=("$1")
    shift
  done
  shift
  if [ "$merged" -eq 1 ]; then
    (cd "$dir" && exec env -i PATH="$e2e_path" HOME="$case_home" USER=student "${vars[@]}" "$@") \
      >"$case_dir/out" 2>&1
  else
    (cd "$dir" && exec env -i PATH="$e2e_path" HOME="$case_home" USER=student "${vars[@]}" "$@") \
      >"$case_dir/out" 2>"$case_dir/err"
  fi
  status=$?
}

expect_status() {
  [ "$status" = "$1" ] || fail "exit status $status, expected $1"
}

# expect_text LABEL EXPECTED FILE: the file holds exactly EXPECTED, byte for byte.
expect_text() {
  local label=$1 expected=$2 file=$3
  printf '%s' "$expected" >"$file.expected"
  if ! cmp -s "$file.expected" "$file"; then
    fail "$label differs from what was expected (- expected, + actual):"
    diff -u --label expected --label actual "$file.expected" "$file" | cat -A >&2
  fi
}

# lines TEXT...: prints each text followed by a line feed.
lines() {
  printf '%s\n' "$@"
}

# wait_for WHAT COMMAND...: until COMMAND succeeds, 30 s at most; otherwise fails the case, saying
# what was awaited and what `wait_context`, when the test defines it, prints.
wait_for() {
  local what=$1 i
  shift
  for i in $(seq 1 300); do
    "$@" && return 0
    sleep 0.1
  done
  fail "waited 30 s for $what$(declare -F wait_context >/dev/null && wait_context)"
  return 1
}

# capture VAR COMMAND...: sets VAR to the whole output of COMMAND, final line feeds included.
capture() {
  local captured
  captured=$("${@:2}"; printf x)
  printf -v "$1" '%s' "${captured%x}"
}

# What every run prints first: the banner, an empty line and the working-directory line for DIR.
orvik_header() {
  printf 'This is orvik v0.82-mobile\n\n[orvik] %s\n' "$1"
}

# use_testsite: for the scripts that run orvik-testsite, whose site paths are fixed. Names them
# ($sources, $root, $log, $incident, $site_key for orvik-report-testsite --anonymise, and
# $site_script as the compile command writes it, with a backslash before each blank), moves
# whatever the test site holds aside, and puts it back when the script exits.
use_testsite() {
  : "${ORVIK_TESTSITE_BIN:?}" "${ORVIK_TESTSITE_DIR:?}"
  sources=$ORVIK_TESTSITE_DIR/Sources
  root=$sources/
  log=$ORVIK_TESTSITE_DIR/usage.log
  incident=$ORVIK_TESTSITE_DIR/bigpb
  site_key=$ORVIK_TESTSITE_DIR/anonymise.key
  site_script=$(printf '%s' "$sources/no_unison_gtkadaconfig" | sed 's/[^A-Za-z0-9_./-]/\\&/g')
  mkdir -p "$ORVIK_TESTSITE_DIR"
  testsite_saved=$(mktemp -d "${TMPDIR:-/tmp}/orvik-testsite-saved.XXXXXX") || exit 1
  local f
  for f in "$sources" "$log" "$incident" "$site_key"; do
    if [ -e "$f" ] || [ -L "$f" ]; then mv "$f" "$testsite_saved/"; fi
  done
  trap restore_testsite EXIT
}

# find_chromium: sets $browser to Debian's Chromium, or ends the script with status 77 (skipped)
# when it is not installed; tools/install-deps.sh test installs it.
find_chromium() {
  browser=$(command -v chromium || true)
  if [ -z "$browser" ]; then
    echo 'chromium is not installed (tools/install-deps.sh test installs it): skipped'
    rm -rf "$e2e_root"
    exit 77
  fi
}

# headless_chromium ARG...: $browser, headless, with a profile of its own in $case_dir and nothing
# fetched or started besides, given ARG... (what to make of which page).
headless_chromium() {
  mkdir -p "$case_dir/profile"
  timeout 120 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$case_dir/profile" "$@"
}

# stub_site_script: the test site's script, which the compile command runs between backquotes,
# as one that prints nothing.
stub_site_script() {
  mkdir -p "$sources"
  printf '#!/bin/sh\n' >"$sources/no_unison_gtkadaconfig"
  chmod 755 "$sources/no_unison_gtkadaconfig"
}

restore_testsite() {
  chmod -R u+w "$sources" 2>/dev/null
  rm -rf "$sources" "$log" "$incident" "$site_key"
  local f
  for f in "$testsite_saved"/* "$testsite_saved"/.[!.]*; do
    if [ -e "$f" ] || [ -L "$f" ]; then mv "$f" "$ORVIK_TESTSITE_DIR/"; fi
  done
  rmdir "$testsite_saved"
}
