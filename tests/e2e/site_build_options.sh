# A site builds its own orvik with its own paths: values holding blanks, backslashes,
# double quotes and non-ASCII bytes reach the program unchanged; a site script path the
# shell would misread stops the configuration.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_SOURCE_TREE:?}"
announce='[orvik] Compilation avec DEV-UZI.'

begin_case 'site paths with blanks, backslashes and double quotes'
sources_root='/srv/site "B" \ école/Sources/'
gtkada_script='/srv/site\ B\ \\\ école/Sources/no_unison_gtkadaconfig'
log_dir="$case_dir/logs \"x\" \\ é"
log="$log_dir/usage \"log\" \\.txt"
incident_dir="$case_dir/incidents \"y\" \\"
incident="$incident_dir/big \"pb\" \\"
run_orvik "$case_dir" -- cmake -S "$ORVIK_SOURCE_TREE" -B "$case_dir/build" -DORVIK_TESTS=OFF -DORVIK_BENCH=OFF \
  "-DORVIK_SOURCES_ROOT=$sources_root" "-DORVIK_GTKADA_CONFIG_SCRIPT=$gtkada_script" \
  "-DORVIK_LOG_PATH=$log" "-DORVIK_INCIDENT_FILE=$incident"
expect_status 0
run_orvik "$case_dir" -- cmake --build "$case_dir/build" --target orvik -j2
expect_status 0
bin=$(find "$case_dir/build" -name orvik -type f -perm -u+x | head -n 1)
if [ -z "$bin" ]; then
  fail "no orvik built; see $case_dir/out"
else
  # Each path is one whole string of the program.
  tr '\0' '\n' <"$bin" >"$case_dir/strings"
  for value in "$sources_root" "$gtkada_script" "$log" "$incident"; do
    grep -qxF -- "$value" "$case_dir/strings" || fail "the program does not hold the string [$value]"
  done

  mkdir "$log_dir" "$incident_dir" "$case_dir/projet"
  printf 'all:\n\t@echo made\n' >"$case_dir/projet/Makefile.2velda"
  capture expected eval 'orvik_header "$case_dir/projet"; lines "$announce" made'

  # The log path as given: the log is created there, and nothing goes wrong.
  run_orvik "$case_dir/projet" -- "$bin"
  expect_status 0
  expect_text 'standard output with the log directory present' "$expected" "$case_dir/out"
  [ -f "$log" ] || fail "no usage log at [$log]"
  [ ! -e "$incident" ] || fail "an incident was filed: $(cat "$incident")"

  # The incident file as given: an unopenable log is reported there, quote and backslash kept.
  rm -rf "$log_dir"
  run_orvik "$case_dir/projet" -- "$bin"
  expect_status 0
  expect_text 'standard output with the log directory missing' "$expected" "$case_dir/out"
  escaped_log=${log//é/\\195\\169}
  if [ -f "$incident" ]; then
    cp "$incident" "$case_dir/bigpb"
    capture line lines "Impossible d'ouvrir $escaped_log  :  Sys_error(\"$escaped_log: No such file or directory\")"
    expect_text 'incident file' "$line" "$case_dir/bigpb"
  else
    fail "no incident file at [$incident]"
  fi
fi
end_case

begin_case 'a site script path with a bare blank is refused at configure time'
run_orvik --merged "$case_dir" -- cmake -S "$ORVIK_SOURCE_TREE" -B "$case_dir/build" -DORVIK_TESTS=OFF \
  -DORVIK_BENCH=OFF "-DORVIK_GTKADA_CONFIG_SCRIPT=/srv/ada 2026/Sources/flags"
[ "$status" -ne 0 ] || fail "cmake accepted the path"
tr -s ' \n' ' ' <"$case_dir/out" >"$case_dir/joined"
for text in 'ORVIK_GTKADA_CONFIG_SCRIPT [/srv/ada 2026/Sources/flags] holds a blank or a tab without a backslash before it' \
            "-DORVIK_GTKADA_CONFIG_SCRIPT='/srv/ada\\ 2026/Sources/flags'"; do
  grep -qF -- "$text" "$case_dir/joined" || fail "the message lacks [$text]: $(cat "$case_dir/out")"
done
[ ! -e "$case_dir/build/Makefile" ] || fail "a build system was generated"
end_case

begin_case 'syslog options: a facility other than user and local0 to local7 is refused, a valid one is compiled in'
for facility in daemon local8 LOCAL3 'local3;local4'; do
  run_orvik --merged "$case_dir" -- cmake -S "$ORVIK_SOURCE_TREE" -B "$case_dir/refused" -DORVIK_TESTS=OFF \
    -DORVIK_BENCH=OFF "-DORVIK_LOG_SYSLOG=$facility"
  [ "$status" -ne 0 ] || fail "ORVIK_LOG_SYSLOG=[$facility] was accepted"
  tr -s ' \n' ' ' <"$case_dir/out" | grep -qF 'one of user, local0, local1, local2, local3, local4, local5, local6, local7' ||
    fail "the refusal of [$facility] does not list the valid facilities: $(cat "$case_dir/out")"
  rm -rf "$case_dir/refused"
done
socket="$case_dir/run \"log\" \\ é/sock"
run_orvik "$case_dir" -- cmake -S "$ORVIK_SOURCE_TREE" -B "$case_dir/build" -DORVIK_TESTS=OFF -DORVIK_BENCH=OFF \
  -DORVIK_LOG_SYSLOG=local7 "-DORVIK_SYSLOG_SOCKET=$socket"
expect_status 0
escaped_socket=$(printf '%s' "$socket" | sed 's/[\\"]/\\&/g')
generated="$case_dir/build/generated/orvik_site_paths.cpp"
grep -qxF 'const std::string_view log_syslog = "local7";' "$generated" || fail "no facility local7 in $generated"
grep -qxF "const std::string_view syslog_socket = \"$escaped_socket\";" "$generated" ||
  fail "the socket path is not in $generated as given"
end_case

finish_tests
