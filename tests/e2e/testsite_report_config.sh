# orvik-report --config names what the build was configured with, one "name: value" a line, and
# touches nothing: neither the log (a FIFO there would hold a reader) nor any file of the site.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_TESTSITE_REPORT_BIN:?ORVIK_TESTSITE_REPORT_BIN must name the orvik-report of the test site}"
: "${ORVIK_TESTSITE_SYSLOG_REPORT_BIN:?ORVIK_TESTSITE_SYSLOG_REPORT_BIN must name the orvik-report of the test lab machine}"
use_testsite

# listing: every entry of the test site and the case directory; every file's size, mode and times
# (a directory's change with the run's own output files).
listing() {
  find "$ORVIK_TESTSITE_DIR" "$case_dir" ! -name out ! -name err ! -name '*.expected' \( -type d -printf '%p/\n' -o -printf '%p %s %m %T@ %A@\n' \) |
    sort
}

# Each row: label, program, then the lines it must print after the version's.
file_site=$(lines "usage log: $log" "incident file: $incident" "sources root: $root" \
  "site script: $site_script" 'log faults: no' 'log compiler errors: no' "anonymise key: $site_key" 'log weeks kept: 52')
syslog_site=$(lines 'syslog facility: local3' "syslog socket: ${ORVIK_TESTSITE_SYSLOG_SOCKET:?}" \
  "incident file: $incident" "sources root: $root" "site script: $site_script" 'log faults: yes' \
  'log compiler errors: yes' "anonymise key: $site_key" 'log weeks kept: 52')
cases=("the test site: its log file" "$ORVIK_TESTSITE_REPORT_BIN" "$file_site"
       "the test lab machine: syslog facility and socket, no log file" "$ORVIK_TESTSITE_SYSLOG_REPORT_BIN" "$syslog_site")

for ((i = 0; i < ${#cases[@]}; i += 3)); do
  begin_case "${cases[i]}"
  # A FIFO at the log's path: a program that opened it to read would wait here for ever.
  mkfifo "$log"
  printf 'key bytes that must stay unread\n' >"$site_key"
  before=$(listing)
  sleep 1.1  # any read or write would now change a time that the listing shows
  run_orvik "$case_dir" -- timeout 10 "${cases[i + 1]}" --config
  expect_status 0
  expect_text 'standard output' "version: 0.82-mobile"$'\n'"${cases[i + 2]}"$'\n' "$case_dir/out"
  expect_text 'standard error' '' "$case_dir/err"
  after=$(listing)
  [ "$after" = "$before" ] || fail "something was read or written:"$'\n'"$before"$'\n'"became"$'\n'"$after"
  # Listed among the options; taken before the logs, which it does not read.
  run_orvik "$case_dir" -- timeout 10 "${cases[i + 1]}" --config "$case_dir/no such log"
  expect_status 0
  expect_text 'standard output (with a log named)' "version: 0.82-mobile"$'\n'"${cases[i + 2]}"$'\n' "$case_dir/out"
  rm -f "$log" "$site_key"
  end_case
done

begin_case '--help lists --config'
run_orvik "$case_dir" -- "$ORVIK_TESTSITE_REPORT_BIN" --help
expect_status 0
grep -q '^  --config  ' "$case_dir/out" || fail "--help does not list --config: $(cat "$case_dir/out")"
run_orvik "$case_dir" -- "$ORVIK_TESTSITE_REPORT_BIN" --config --no-such-option
expect_status 2
end_case

finish_tests
