# The road a lab machine's records take to the central host, with real rsyslog daemons: records
# sent at once to the lab's local socket arrive whole, one line each, named with the lab's host
# name, in the central file; while the central host is down they wait in the lab's queue, and
# nothing is lost when it comes back (some may arrive twice); the logrotate stanza of the central
# host makes rsyslog go on in a fresh file.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/syslog_lib.sh"

host=lab-pc-07
socket=$syslog_root/lab/log

start_central local3
start_lab "$socket" "$host" "$central_port"

begin_case '200 records sent at once arrive whole, each with the lab host name'
expect_200_records "$socket" "$host" ""
end_case

begin_case 'the central host down for a few seconds: the lab keeps the records, nothing is lost'
stop_central
send_records "$socket" while-down 1 100
sleep 3
[ "$(wc -l <"$central_file")" -eq 200 ] || fail "records arrived while the central host was down"
started=$(date +%s%N)
start_central local3 "$central_port"
wait_for_lines "$central_file" 300 || fail "only $(wc -l <"$central_file") lines after the restart"
sleep 1 # a copy sent twice would come now
check_records "$host" while-down 1 100 "$central_file" copies
printf '  100 records sent while down, all arrived %d ms after the restart, %d of them twice\n' \
  $((($(date +%s%N) - started) / 1000000 - 1000)) "$copies"
check_records "$host" record 1 200 "$central_file"
end_case

begin_case 'the central logrotate stanza: the file is renamed and rsyslog goes on in a fresh one'
logrotate=$(PATH=$PATH:/usr/sbin:/sbin command -v logrotate)
# The stanza as installed, for the test's file, reopened by a signal to the test's own daemon.
from_example logrotate-central "s|^/var/log/orvik/usage.log\$|$central_file|" \
  "s|^/var/log/orvik/incidents.log\$|$central_incidents|" \
  "s|/usr/lib/rsyslog/rsyslog-rotate|kill -HUP $(cat "$syslog_root/central/pid")|" \
  "s|^\\(\\s*create 0640\\) root orvik-log\$|\\1 $(id -un) $(id -gn)|" >"$case_dir/logrotate.conf"
"$logrotate" -f -s "$case_dir/state" "$case_dir/logrotate.conf" >"$case_dir/logrotate.out" 2>&1 ||
  fail "logrotate failed: $(cat "$case_dir/logrotate.out")"
send_records "$socket" after-rotation 1 20
wait_for_lines "$central_file" 20 || fail "the records sent after the rotation did not arrive in a fresh file"
check_records "$host" after-rotation 1 20 "$central_file"
[ "$(wc -l <"$central_file")" -eq 20 ] || fail "the fresh file holds $(wc -l <"$central_file") lines"
check_records "$host" record 1 200 "$central_file.1"
check_records "$host" while-down 1 100 "$central_file.1" copies
end_case

finish_tests
