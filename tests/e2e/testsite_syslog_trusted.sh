# A lab machine as deployed: orvik installed set-group-ID to the log's group, the lab's rsyslogd
# configured from the deployment example with orvik's socket in a directory that only the group
# may enter, and an ordinary socket as the machine's /dev/log. A student's build reaches the central
# host, while the compiler can reach neither the socket nor orvik's connection to it; what the
# student sends to the ordinary socket (`logger -t orvik`, or a datagram forged byte for byte as
# orvik makes its records) or tries to send to orvik's never reaches the central host; a copy of
# orvik without the group is not heard. When the lab daemon is restarted during a build, orvik,
# without the group by then, connects again only where the directory lets everyone in; elsewhere
# the entry becomes an incident and the build ends with its compiler's status.
# Root only (it makes a group and a user, and a set-group-ID program); skipped otherwise.
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo 'testsite_syslog_trusted: skipped, needs root (to make a group, a user and a set-group-ID program)'
  rm -rf "$e2e_root"
  exit 77
fi
use_testsite
source "$(dirname "$0")/syslog_lib.sh"
: "${ORVIK_TESTSITE_SYSLOG_BIN:?}" "${ORVIK_TESTSITE_SYSLOG_SOCKET:?}"
stub_site_script
chmod 755 "$e2e_root" # the student's project lies under it
socket=$ORVIK_TESTSITE_SYSLOG_SOCKET
socket_dir=$(dirname "$socket")
host=lab-pc-21
perl=$(command -v perl)

group=orvik-slt-$$
student=orvik-sst-$$
install_dir=
cleanup() {
  syslog_cleanup
  userdel "$student" 2>/dev/null
  groupdel "$group" 2>/dev/null
  if [ -n "$install_dir" ]; then rm -rf "$install_dir"; fi
  rm -rf "$socket_dir"
}
trap cleanup EXIT
groupadd "$group" || exit 1
useradd -M -N -d /nonexistent -s /bin/sh "$student" || exit 1
student_uid=$(id -u "$student") student_gid=$(id -g "$student")

install_dir=$(mktemp -d "${TMPDIR:-/tmp}/orvik-syslog-trusted.XXXXXX") || exit 1
chmod 755 "$install_dir"
install -o root -g "$group" -m 2755 "$ORVIK_TESTSITE_SYSLOG_BIN" "$install_dir/orvik"

# The directory of orvik's socket as the package makes it at boot; the daemon binds the socket.
mkdir -p "$socket_dir"
chown "root:$group" "$socket_dir"
chmod 0750 "$socket_dir"
start_central local3
start_lab "$socket" "$host" "$central_port"

# The incident file as packaged.
: >"$incident"
chown "root:$group" "$incident"
chmod 0660 "$incident"

as_student() {
  setpriv --reuid="$student_uid" --regid="$student_gid" --init-groups -- "$@"
}

# student_project: a.adb in a project of the student's, with a stub gnatmake first on PATH that
# writes down what it can reach (orvik's socket, orvik's descriptors, its own), waits for the file
# `go` when the file `wait` exists, then ends with the status in the file `status` (0 without it).
student_project() {
  project=$case_dir/project
  mkdir -p "$project/bin"
  printf 'procedure A is\nbegin\n  null;\nend A;\n' >"$project/a.adb"
  cat >"$project/bin/gnatmake" <<'STUB'
#!/bin/sh
orvik=$PPID
while [ "$orvik" -gt 1 ] && [ "$(cat /proc/$orvik/comm)" != orvik ]; do
  orvik=$(awk '$1 == "PPid:" { print $2 }' /proc/$orvik/status)
done
{
  ls "$SOCKET_DIR" >/dev/null 2>&1 && echo 'socket directory: entered'
  logger --socket-errors=on -u "$SOCKET_DIR/log" -p local3.info -t orvik "from the compiler" 2>/dev/null && echo 'socket: sent to'
  [ "$orvik" -gt 1 ] || echo 'orvik: not found'
  ls /proc/$orvik/fd >/dev/null 2>&1 && echo "orvik's descriptors: listed"
  ls -l /proc/$$/fd/ | grep -q 'socket:' && echo 'descriptors: a socket'
  echo 'checked'
} >seen
if [ -e wait ]; then
  : >started
  i=0
  while [ ! -e go ] && [ "$i" -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
fi
exit "$(cat status 2>/dev/null || echo 0)"
STUB
  chmod 755 "$project/bin/gnatmake"
  chown -R "$student_uid:$student_gid" "$project"
  chmod 755 "$case_dir"
}

# build [ORVIK]: the student builds a.adb in the project with the installed orvik, or ORVIK.
build() {
  (cd "$project" && as_student env -i PATH="$project/bin:$e2e_path" HOME="$project" USER="$student" \
    SOCKET_DIR="$socket_dir" ORVIK_SOURCE=a.adb "${1:-$install_dir/orvik}") >"$case_dir/out" 2>"$case_dir/err"
  status=$?
}

# arrived_entry: the central file's line for the project's build, if any.
arrived_entry() {
  grep -F "#$student#$student_uid# compile $project/a.adb (" "$central_file"
}

# wait_for_entry: waits for the project's entry at the central host, for 30 s at most.
wait_for_entry() {
  local i
  for i in $(seq 1 300); do
    arrived_entry >/dev/null && return 0
    sleep 0.1
  done
  return 1
}

begin_case "a student's build reaches the central host; the compiler reaches neither the socket nor orvik's connection"
student_project
build
expect_status 0
expect_text 'standard error' '' "$case_dir/err"
wait_for_entry || fail 'the entry did not arrive at the central host'
arrived_entry | grep -qE "^[A-Z][a-z][a-z] [ 1-3][0-9] [0-9:]{8} $host orvik\\[[0-9]+\\]: [0-9-]+#[0-9-]+--[0-9:]+#Zinconnus#$student#$student_uid# compile .*  \\*OK\\*\$" ||
  fail "the entry at the central host: $(arrived_entry)"
expect_text 'what the compiler reached' 'checked'$'\n' "$project/seen"
expect_text 'incident file' '' "$incident"
end_case

begin_case "what a student sends to the ordinary socket or tries to send to orvik's never reaches the central host"
student_project
printf '%s\n' 3 >"$project/status"
# An entry as orvik would log it, for a build that never was.
forged() {
  printf '1#2026-12-13--10:00:00#Zinconnus#%s#%s# compile /home/%s/%s.adb (10 bytes)  ..   *OK*' \
    "$student" "$student_uid" "$student" "$1"
}
datagram='my ($path, $text) = @ARGV; use Socket;
  socket(my $s, PF_UNIX, SOCK_DGRAM, 0) or die "socket: $!";
  defined send($s, $text, 0, pack_sockaddr_un($path)) or die "send: $!";'
stamp=$(LC_ALL=C date '+%b %e %H:%M:%S')
# send_attempt MARKER: the student sends the forged entry MARKER, as its name says.
send_attempt() {
  local record="<158>$stamp orvik[4242]: $(forged "$1")"
  case $1 in
    logger-ordinary) as_student logger --socket-errors=on -u "$lab_ordinary_socket" -p local3.info -t orvik -- "$(forged "$1")" ;;
    raw-ordinary) as_student "$perl" -e "$datagram" "$lab_ordinary_socket" "$record" ;;
    logger-orvik) as_student logger --socket-errors=on -u "$socket" -p local3.info -t orvik -- "$(forged "$1")" ;;
    raw-orvik) as_student "$perl" -e "$datagram" "$socket" "$record" ;;
  esac
}
chmod 0666 "$lab_ordinary_socket"
# Each attempt and whether the lab daemon takes it: on its ordinary socket, yes; on orvik's, no.
for attempt in logger-ordinary:taken raw-ordinary:taken logger-orvik:refused raw-orvik:refused; do
  marker=${attempt%%:*}
  send_attempt "$marker" 2>"$case_dir/sent"
  sent=$?
  if [ "${attempt#*:}" = taken ]; then
    [ "$sent" = 0 ] || fail "$marker: the ordinary socket refused it: $(cat "$case_dir/sent")"
  else
    [ "$sent" != 0 ] || fail "$marker: the student sent to orvik's socket"
  fi
done
# A copy of orvik without the group: the same program, not heard.
cp "$install_dir/orvik" "$project/orvik-copy"
chown "$student_uid:$student_gid" "$project/orvik-copy"
build "$project/orvik-copy"
expect_status 3
# Then a real build, after all of them.
rm -f "$project/status"
build
expect_status 0
wait_for_entry || fail "the real build's entry did not arrive at the central host"
sleep 1
[ "$(arrived_entry | grep -c .)" = 1 ] || fail "the central host got $(arrived_entry | grep -c .) entries for the project, expected the real build's"
for marker in logger-ordinary raw-ordinary logger-orvik raw-orvik; do
  grep -qF "$marker" "$central_file" "$central_incidents" 2>/dev/null && fail "the forged $marker reached the central host"
done
for marker in logger-ordinary raw-ordinary; do
  grep -qF "$(forged "$marker")" "$lab_local_file" || fail "the lab daemon did not take $marker on its ordinary socket"
done
printf '  the lab daemon wrote %d forged records to its own logs; the central host got none, and the real build\n' \
  "$(grep -c 'logger-ordinary\|raw-ordinary' "$lab_local_file")"
end_case

begin_case 'the lab daemon restarted during a build: orvik connects again only where the directory lets it'
# How the entry of a build fares, by the mode of the socket's directory.
for mode in 0750 0755; do
  student_project
  chmod "$mode" "$socket_dir"
  : >"$incident"
  printf '%s\n' 5 >"$project/status"
  as_student touch "$project/wait"
  (build; echo "$status" >"$case_dir/status") &
  builder=$!
  for i in $(seq 1 100); do [ -e "$project/started" ] && break; sleep 0.1; done
  [ -e "$project/started" ] || fail "$mode: the compiler did not start"
  restart_lab
  chmod "$mode" "$socket_dir"
  as_student touch "$project/go"
  wait "$builder"
  status=$(cat "$case_dir/status")
  expect_status 5
  if [ "$mode" = 0750 ]; then
    sleep 2
    arrived_entry >/dev/null && fail "$mode: orvik reached the restarted daemon without the group"
    expect_text "$mode: incident file" \
      "$(printf 'Le syslog dans %s a \\195\\169chou\\195\\169  :  Sys_error("%s: Connection refused")' "$socket" "$socket")"$'\n' \
      "$incident"
  else
    wait_for_entry || fail "$mode: the entry did not reach the restarted daemon"
    expect_text "$mode: incident file" '' "$incident"
  fi
  rm -rf "$project"
done
chmod 0750 "$socket_dir"
end_case

finish_tests
