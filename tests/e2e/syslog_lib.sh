# Syslog daemons of the end-to-end tests; sourced after lib.sh.
#
# A "central" rsyslogd receives records over RELP on a free port of 127.0.0.1 and writes one
# facility to files in rsyslog's traditional format (info to $central_file, err to
# $central_incidents), and info also in its high-precision format to $central_precise_file, which
# the deployment example leaves out; a "lab" rsyslogd takes orvik's records on orvik's own socket,
# names itself with a host name of its own, and forwards them to the central one over RELP
# through a disk-assisted queue. The lab daemon also has an ordinary socket, $lab_ordinary_socket,
# as a machine's /dev/log, whose records it writes to $lab_local_file as a machine's own logs.
# Their rules are the deployment examples of doc/examples, with the test's host, port, sockets,
# files and certificates put in, and a lab that tries the central host again every second instead
# of every ten (unless $lab_as_shipped is 1). With $central_tls_dir or $lab_tls_dir set, the
# daemon is the TLS example's, its certificate files in that directory (ca.pem and central.pem
# and .key, or lab.pem and .key), taking lab machines named $tls_lab_peer, or sending to a central
# host named $tls_central_name. Each has its own configuration, pid file and work folder under
# $syslog_root, runs in the foreground in the background of this script, and is stopped when the
# script exits, whatever its outcome. The system's daemon is never touched.
#
#   start_central FACILITY [PORT]          sets $central_port, $central_pid
#   start_lab SOCKET HOST PORT             sets $lab_socket, $lab_pid
#   stop_central / stop_lab                stops one (ends the test when it will not stop)
#   restart_lab                            stops the lab daemon and starts it again as it was
#   wait_for_lines FILE COUNT [SECONDS]    waits until FILE holds COUNT lines
#   send_records SOCKET TAG FIRST LAST     sends records as orvik would, from logger
#   check_records HOST TAG FIRST LAST FILE [copies]
#                                          checks that they arrived whole, once each

: "${ORVIK_SOURCE_TREE:?}"
syslog_examples=$ORVIK_SOURCE_TREE/doc/examples
syslog_root=$e2e_root/syslog
mkdir -p "$syslog_root/central/work" "$syslog_root/lab/work"
central_port=
central_file=$syslog_root/central/usage.log
central_incidents=$syslog_root/central/incidents.log
central_precise_file=$syslog_root/central/usage-precise.log
central_pid=
lab_socket=
lab_pid=
lab_args=()
lab_ordinary_socket=$syslog_root/lab/devlog
lab_local_file=$syslog_root/lab/local.log
lab_as_shipped=${lab_as_shipped:-0}
central_tls_dir=${central_tls_dir:-}
lab_tls_dir=${lab_tls_dir:-}
tls_lab_peer=${tls_lab_peer:-*.lab.orvik.test}
tls_central_name=${tls_central_name:-central.orvik.test}

# Outside root's PATH on Debian.
rsyslogd=$(PATH=$PATH:/usr/sbin:/sbin command -v rsyslogd)
if [ -z "$rsyslogd" ]; then
  echo "$e2e_name: rsyslogd is needed (tools/install-deps.sh test)" >&2
  exit 1
fi
for module in imuxsock imrelp omrelp; do
  if ! compgen -G "/usr/lib/*/rsyslog/$module.so" >/dev/null; then
    echo "$e2e_name: rsyslogd and its $module module are needed (tools/install-deps.sh test)" >&2
    exit 1
  fi
done

# Stops the daemons this script started, then puts the test site back if the script took it.
syslog_cleanup() {
  stop_lab
  stop_central
  if [ -n "${testsite_saved:-}" ]; then restore_testsite; fi
}
trap syslog_cleanup EXIT
trap 'exit 1' INT TERM HUP

# free_port: prints a port of 127.0.0.1 that nothing listens on or uses.
free_port() {
  local used port
  used=$(awk 'NR > 1 { split($2, a, ":"); print strtonum("0x" a[2]) }' /proc/net/tcp /proc/net/tcp6 2>/dev/null)
  while :; do
    port=$((20000 + RANDOM % 40000))
    grep -qx "$port" <<<"$used" || break
  done
  echo "$port"
}

# listening PORT: whether a socket listens on PORT of 127.0.0.1.
listening() {
  local hex
  hex=$(printf '%04X' "$1")
  awk -v hex="0100007F:$hex" '$2 == hex && $4 == "0A" { found = 1 } END { exit !found }' /proc/net/tcp
}

# run_daemon NAME: starts rsyslogd on $syslog_root/NAME/rsyslog.conf; its wrapper's pid is left in
# $daemon_pid. A daemon that this script could not stop (killed by a timeout) ends by itself
# after ten minutes.
daemon_pid=
run_daemon() {
  local dir=$syslog_root/$1
  rm -f "$dir/pid"
  timeout -k 5 600 "$rsyslogd" -n -f "$dir/rsyslog.conf" -i "$dir/pid" >>"$dir/err" 2>&1 &
  daemon_pid=$!
}

# stop_daemon NAME PID: stops the daemon NAME started as PID (its wrapper), stopped or not, and
# waits for it.
stop_daemon() {
  local dir=$syslog_root/$1 pid=$2 inner i
  [ -n "$pid" ] || return 0
  inner=$(cat "$dir/pid" 2>/dev/null)
  if [ -n "$inner" ]; then kill -CONT "$inner" 2>/dev/null; fi
  kill -TERM "$pid" 2>/dev/null
  for i in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    if [ -n "$inner" ]; then kill -KILL "$inner" 2>/dev/null; fi
    kill -KILL "$pid" 2>/dev/null
  fi
  wait "$pid" 2>/dev/null
  return 0
}

# from_example EXAMPLE SED-SCRIPT...: prints the deployment example with each substitution made,
# or ends the script when one of them finds nothing to replace (the example changed its shape).
from_example() {
  local example=$syslog_examples/$1 text edit
  shift
  text=$(cat "$example") || exit 1
  for edit in "$@"; do
    if ! sed -n "${edit}p" <<<"$text" | grep -q .; then
      echo "$e2e_name: nothing in $example matches the substitution $edit" >&2
      exit 1
    fi
    text=$(sed "$edit" <<<"$text")
  done
  printf '%s\n' "$text"
}

# start_central FACILITY [PORT]: the central daemon, on PORT or a free port.
start_central() {
  local facility=$1 i example=rsyslog-central.conf tls=()
  central_port=${2:-$(free_port)}
  if [ -n "$central_tls_dir" ]; then
    example=rsyslog-central-tls.conf
    tls=("s|\"/etc/orvik/tls/|\"$central_tls_dir/|" "s|tls.permittedPeer=\\[[^]]*\\]|tls.permittedPeer=[\"$tls_lab_peer\"]|")
  fi
  {
    printf 'global(workDirectory="%s")\n' "$syslog_root/central/work"
    from_example "$example" "s|port=\"2514\"|address=\"127.0.0.1\" port=\"$central_port\"|" "${tls[@]}" \
      "s|\"/var/log/orvik/usage.log\"|\"$central_file\"|" "s|\"/var/log/orvik/incidents.log\"|\"$central_incidents\"|" \
      "s|^}\$|  local3.=info action(type=\"omfile\" file=\"$central_precise_file\" template=\"RSYSLOG_FileFormat\")\\n}|" \
      "s|^\\( *\\)local3\\.|\\1$facility.|"
  } >"$syslog_root/central/rsyslog.conf"
  run_daemon central
  central_pid=$daemon_pid
  for i in $(seq 1 100); do
    listening "$central_port" && return 0
    kill -0 "$central_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the central rsyslogd did not start on port $central_port:" >&2
  cat "$syslog_root/central/err" >&2
  exit 1
}

stop_central() {
  stop_daemon central "$central_pid"
  central_pid=
}

# start_lab SOCKET HOST PORT: the lab daemon, whose socket for orvik is SOCKET, forwarding to PORT.
start_lab() {
  local port=$3 i example=rsyslog-lab.conf tls=() resume=()
  lab_args=("$@")
  lab_socket=$1
  mkdir -p "$(dirname "$lab_socket")"
  rm -f "$lab_socket" "$lab_ordinary_socket"
  if [ -n "$lab_tls_dir" ]; then
    example=rsyslog-lab-tls.conf
    tls=("s|\"/etc/orvik/tls/|\"$lab_tls_dir/|"
         "s|tls.permittedPeer=\\[\"central.example.org\"\\]|tls.permittedPeer=[\"$tls_central_name\"]|")
  fi
  [ "$lab_as_shipped" = 1 ] || resume=('s|resumeInterval="10"|resumeInterval="1"|')
  {
    printf 'global(workDirectory="%s" localHostname="%s")\n' "$syslog_root/lab/work" "$2"
    # The machine's main configuration: its /dev/log and its own logs.
    printf 'module(load="imuxsock" sysSock.use="off")\n'
    printf 'input(type="imuxsock" socket="%s")\n' "$lab_ordinary_socket"
    printf '*.* action(type="omfile" file="%s")\n' "$lab_local_file"
    from_example "$example" "s|socket=\"/run/orvik/log\"|socket=\"$lab_socket\"|" "${tls[@]}" \
      's|target="[^"]*"|target="127.0.0.1"|' "s|port=\"2514\"|port=\"$port\"|" "${resume[@]}"
  } >"$syslog_root/lab/rsyslog.conf"
  run_daemon lab
  lab_pid=$daemon_pid
  for i in $(seq 1 100); do
    [ -S "$lab_socket" ] && [ -S "$lab_ordinary_socket" ] && [ -s "$syslog_root/lab/pid" ] && return 0
    kill -0 "$lab_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "the lab rsyslogd did not start on $lab_socket:" >&2
  cat "$syslog_root/lab/err" >&2
  exit 1
}

restart_lab() {
  stop_lab
  start_lab "${lab_args[@]}"
}

stop_lab() {
  stop_daemon lab "$lab_pid"
  lab_pid=
  if [ -n "$lab_socket" ]; then rm -f "$lab_socket" "$lab_ordinary_socket"; fi
}

# lab_daemon_pid: the pid of the lab's rsyslogd itself (for SIGSTOP), from its pid file.
lab_daemon_pid() {
  cat "$syslog_root/lab/pid"
}

# wait_for_lines FILE COUNT [SECONDS]: waits until FILE holds at least COUNT lines, or fails.
wait_for_lines() {
  local file=$1 count=$2 limit=${3:-30} i
  for i in $(seq 1 $((limit * 10))); do
    [ -f "$file" ] && [ "$(wc -l <"$file")" -ge "$count" ] && return 0
    sleep 0.1
  done
  return 1
}

# expect_200_records SOCKET HOST HOW: sends 200 records to SOCKET at once, waits for them in the
# central file, prints how long they took to arrive (HOW: " over TLS", or empty), and checks that
# each arrived once and whole, under HOST.
expect_200_records() {
  local started
  started=$(date +%s%N)
  send_records "$1" record 1 200
  wait_for_lines "$central_file" 200 || fail "only $(wc -l <"$central_file" 2>/dev/null) lines arrived"
  printf '  200 records sent, %d lines arrived%s in %d ms\n' "$(wc -l <"$central_file" 2>/dev/null)" "$3" \
    $((($(date +%s%N) - started) / 1000000))
  check_records "$2" record 1 200 "$central_file"
  [ "$(wc -l <"$central_file")" -eq 200 ] || fail "the central file holds $(wc -l <"$central_file") lines"
}

# send_records SOCKET TAG FIRST LAST: sends to SOCKET records "TAG <i> <x repeated 20*i times> end
# <i>" for i from FIRST to LAST, all at once, each from its own process with id 1000+i, at
# local3.info, tagged orvik.
send_records() {
  local socket=$1 tag=$2 i pids=()
  for i in $(seq "$3" "$4"); do
    logger --size 8192 -u "$socket" -p local3.info -t orvik --id=$((1000 + i)) -- \
      "$tag $i $(printf "%$((20 * i))s" '' | tr ' ' x) end $i" &
    pids+=($!)
  done
  for i in "${pids[@]}"; do wait "$i" || fail "a logger failed"; done
}

# check_records HOST TAG FIRST LAST FILE [copies]: FILE holds, for each i from FIRST to LAST, exactly
# one whole line for record TAG <i> of send_records, in the traditional format, with host name
# HOST; with `copies`, at least one (forwarding after an outage delivers at least once), the number
# of extra copies left in $copies.
copies=0
check_records() {
  local host=$1 tag=$2
  awk -v tag="$tag" -v first="$3" -v last="$4" -v host="$host" -v copies="${6:-}" -v out="$case_dir/copies" '
    $0 ~ (" " tag " ") {
      n = $0; sub(".* " tag " ", "", n); sub(" .*", "", n)
      x = sprintf("%" (20 * n) "s", ""); gsub(/ /, "x", x)
      expected = "^[A-Z][a-z][a-z] [ 1-3][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9] " host " orvik\\[" (1000 + n) "\\]: " tag " " n " " x " end " n "$"
      if ($0 !~ expected) { print "not whole: [" substr($0, 1, 120) "...]"; bad = 1 }
      seen[n]++
    }
    END {
      for (i = first; i <= last; i++) {
        if (seen[i] == 1 || (copies != "" && seen[i] > 1)) { extra += seen[i] - 1; continue }
        print "record " tag " " i " arrived " seen[i] + 0 " times"; bad = 1
      }
      print extra + 0 >out
      exit bad
    }' "$5" >"$case_dir/check" || fail "$(head -n 5 "$case_dir/check")"
  copies=$(cat "$case_dir/copies")
}
