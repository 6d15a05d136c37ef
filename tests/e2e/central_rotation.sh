# The central host's logrotate stanza (doc/examples/logrotate-central, which orvik-central
# installs) with a real rsyslogd writing the files as the central host's does: week after week the
# files are renamed and rsyslog, sent SIGHUP through its pid file, goes on in fresh ones, so the
# records sent after a rotation are in usage.log, not usage.log.1; copies are 0640, compressed but
# the newest, and no more are kept than the stanza says. The daemon has its own configuration,
# socket and pid file in a temporary directory; the system's is never touched.
source "$(dirname "$0")/lib.sh"

rsyslogd=$(PATH=$PATH:/usr/sbin:/sbin command -v rsyslogd)
logrotate=$(PATH=$PATH:/usr/sbin:/sbin command -v logrotate)
if [ -z "$rsyslogd" ] || [ -z "$logrotate" ] || ! command -v logger >/dev/null; then
  echo 'central_rotation: skipped, needs rsyslogd, logrotate and logger (tools/install-deps.sh test)'
  rm -rf "$e2e_root"
  exit 77
fi
: "${ORVIK_SOURCE_TREE:?}"

dir=$e2e_root/central
mkdir -p "$dir/log" "$dir/work"
chmod 0750 "$dir/log"
usage=$dir/log/usage.log incidents=$dir/log/incidents.log socket=$dir/log.sock pidfile=$dir/rsyslogd.pid
# The central host's two files, written as its rsyslog-central.conf writes them, from a local socket.
cat >"$dir/rsyslog.conf" <<CONF
global(workDirectory="$dir/work")
module(load="imuxsock" sysSock.use="off")
input(type="imuxsock" socket="$socket" rateLimit.interval="0")
local3.=info action(type="omfile" file="$usage" template="RSYSLOG_TraditionalFileFormat" fileCreateMode="0640")
local3.err action(type="omfile" file="$incidents" template="RSYSLOG_TraditionalFileFormat" fileCreateMode="0640")
CONF
timeout -k 5 600 "$rsyslogd" -n -f "$dir/rsyslog.conf" -i "$pidfile" >"$dir/rsyslogd.err" 2>&1 &
daemon=$!
stop_daemon() {
  kill -TERM "$daemon" 2>/dev/null
  wait "$daemon" 2>/dev/null
}
trap stop_daemon EXIT
for i in $(seq 1 100); do
  [ -S "$socket" ] && [ -s "$pidfile" ] && break
  sleep 0.1
done
if ! [ -S "$socket" ] || ! [ -s "$pidfile" ]; then
  echo "central_rotation: rsyslogd did not start: $(cat "$dir/rsyslogd.err")" >&2
  exit 1
fi

# The stanza for the test's files, pid file and owner, keeping 3 weeks, on a host without systemd
# (whose rsyslog-rotate would signal the system's daemon).
stanza=$dir/logrotate.conf
edits=("s|^/var/log/orvik/usage.log\$|$usage|" "s|^/var/log/orvik/incidents.log\$|$incidents|"
  "s|^\\(\\s*pidfile=\\)/run/rsyslogd.pid\$|\\1$pidfile|" "s|/run/systemd/system|$dir/no-systemd|"
  "s|^\\(\\s*rotate\\) [0-9]*\$|\\1 3|" "s|^\\(\\s*create 0640\\) root orvik-log\$|\\1 $(id -un) $(id -gn)|")
cp "$ORVIK_SOURCE_TREE/doc/examples/logrotate-central" "$stanza"
for edit in "${edits[@]}"; do
  if ! sed -n "${edit}p" "$stanza" | grep -q .; then
    echo "central_rotation: nothing in logrotate-central matches $edit" >&2
    exit 1
  fi
  sed -i "$edit" "$stanza"
done

# send WEEK: one build entry and one incident of that week, as a lab machine's orvik sends them.
send() {
  logger -u "$socket" -p local3.info -t orvik -- "entry of week $1" &&
    logger -u "$socket" -p local3.err -t orvik -- "incident of week $1" ||
    fail "logger failed"
}
# holds FILE WEEK: FILE (gzip or plain) holds exactly that week's one line, as rsyslog wrote it.
holds() {
  local text
  text=$(if [[ $1 == *.gz ]]; then gzip -dc "$1"; else cat "$1"; fi 2>&1)
  [[ $text == *" orvik: "*" of week $2" && $text != *$'\n'* ]] ||
    fail "$(basename "$1") does not hold week $2 alone: $text"
}
# arrived FILE TEXT: waits up to 10 s until FILE holds TEXT.
arrived() {
  local i
  for i in $(seq 1 100); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "[$2] never arrived in $(basename "$1")"
}

begin_case 'week after week rsyslog goes on in fresh files; 3 weeks kept, 0640, compressed but the newest'
for week in 1 2 3 4 5; do
  send "$week"
  arrived "$usage" "entry of week $week"
  arrived "$incidents" "incident of week $week"
  "$logrotate" -f -s "$dir/state" "$stanza" >"$dir/logrotate.out" 2>&1 ||
    { fail "week $week: logrotate failed: $(cat "$dir/logrotate.out")"; break; }
  for file in "$usage" "$incidents"; do
    [ "$(stat -c '%a %s' "$file" 2>&1)" = '640 0' ] ||
      fail "week $week: $(basename "$file") was not made anew, empty, 0640: $(stat -c '%a %s' "$file" 2>&1)"
  done
  holds "$usage.1" "$week"
  holds "$incidents.1" "$week"
done
# The records of the next week land in the fresh files: rsyslog reopened them.
send 6
arrived "$usage" "entry of week 6"
arrived "$incidents" "incident of week 6"
holds "$usage" 6
holds "$incidents" 6
for file in "$usage" "$incidents"; do
  holds "$file.1" 5
  holds "$file.2.gz" 4
  holds "$file.3.gz" 3
  [ "$(stat -c %a "$file.1" "$file.2.gz" "$file.3.gz" 2>&1)" = $'640\n640\n640' ] ||
    fail "the copies of $(basename "$file") are not 0640: $(stat -c '%a %n' "$file".* 2>&1)"
  [ -e "$file.4.gz" ] && fail "$(basename "$file").4.gz is kept: more than 3 weeks"
done
kill -0 "$daemon" 2>/dev/null || fail "rsyslogd ended: $(cat "$dir/rsyslogd.err")"
end_case

finish_tests
