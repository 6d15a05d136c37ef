#!/usr/bin/env bash
# Builds the Debian packages of a site whose lab machines send the usage log to the syslog
# daemon through the socket /run/orvik/log: orvik for the lab machines and orvik-central for the
# central host, both from one cpack run. Checks what they hold (no usage log, nor its rotation,
# in orvik; its tmpfiles.d entry; descriptions and manual page naming the facility and the
# socket), lintian, and their life in a temporary root (dpkg --root): both installed side by side
# with logrotate reading their stanzas without an error, the socket's directory, the central
# directory, the append-only incident file, purge. A site whose incident file is one of the
# central host's files is refused when configured. Needs no root and changes nothing outside its
# temporary directory; as root it also checks groups and owners.
# Environment (set by CTest): ORVIK_SOURCE_TREE, ORVIK_VERSION, CMAKE_COMMAND, CPACK_COMMAND.
set -uo pipefail

source_tree=${ORVIK_SOURCE_TREE:?} version=${ORVIK_VERSION:?}
cmake=${CMAKE_COMMAND:-cmake} cpack=${CPACK_COMMAND:-cpack}

source "$source_tree/packaging/checks.sh"
package_test package.syslog

facility=local5
socket=/run/orvik/log
# The usage log's path, which a syslog build never opens: named nowhere in its packages.
unused_log=/var/log/orvik-lab/never-opened.log
incidents=/var/log/orvik-lab/incidents
settings=(-DCMAKE_BUILD_TYPE=Release -DORVIK_TESTS=OFF -DORVIK_BENCH=OFF "-DORVIK_LOG_SYSLOG=$facility"
  "-DORVIK_SYSLOG_SOCKET=$socket" "-DORVIK_LOG_PATH=$unused_log")

# 1. An incident file that the central host's rsyslog writes would be rotated by both packages.
for clash in /var/log/orvik/usage.log /var/log/orvik/incidents.log; do
  if "$cmake" -S "$source_tree" -B "$work/clash" "${settings[@]}" "-DORVIK_INCIDENT_FILE=$clash" \
       >"$work/clash.log" 2>&1; then
    fail "a syslog build whose incident file is $clash was configured"
  elif ! tr -s ' \n' '  ' <"$work/clash.log" | grep -qF "ORVIK_INCIDENT_FILE is $clash, which the central host's rsyslog writes"; then
    fail "the refusal of $clash does not say why: $(grep -A3 'CMake Error' "$work/clash.log")"
  fi
  rm -rf "$work/clash"
done

build="$work/build"
if ! "$cmake" -S "$source_tree" -B "$build" "${settings[@]}" "-DORVIK_INCIDENT_FILE=$incidents" \
       >"$work/configure.log" 2>&1 ||
   ! "$cmake" --build "$build" -j2 >"$work/build.log" 2>&1 ||
   ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
  fail "configuring, building or packaging failed:"$'\n'"$(cat "$work"/*.log | tail -n 30)"
  finish
fi
arch=$(dpkg --print-architecture)
lab=$work/package/orvik_${version}_$arch.deb
central=$work/package/orvik-central_${version}_all.deb
made=$(cd "$work/package" && ls -- *.deb 2>/dev/null)
[[ $made == "$(basename "$central")"$'\n'"$(basename "$lab")" ]] ||
  { fail "cpack made other packages than orvik and orvik-central: $made"; finish; }

# 2. The lab machines' package: what it holds and says.
field() { dpkg-deb -f "$1" "$2"; }
description=$(field "$lab" Description)
grep -qF "usage log sent to the syslog daemon, facility $facility, socket $socket," <<<"$description" ||
  fail "orvik's description does not name the facility and the socket:"$'\n'"$description"
grep -qF "incident file $incidents," <<<"$description" || fail "orvik's description does not name the incident file"
grep -qF "$unused_log" <<<"$description" && fail "orvik's description names the usage log file"
files=$(dpkg-deb -c "$lab" | awk '$1 !~ /^d/ { print $1, $2, $NF }')
for entry in '-rw-r--r-- root/root ./usr/lib/tmpfiles.d/orvik.conf' '-rw-r--r-- root/root ./etc/logrotate.d/orvik' \
  '-rwxr-xr-x root/root ./usr/bin/orvik' '-rwxr-xr-x root/root ./usr/bin/orvik-report'; do
  grep -qxF -- "$entry" <<<"$files" || fail "orvik does not hold [$entry]:"$'\n'"$files"
done
tree="$work/tree"
dpkg-deb -x "$lab" "$tree" || fail "dpkg-deb -x failed"
[[ $(grep -v '^#' "$tree/usr/lib/tmpfiles.d/orvik.conf") == 'd /run/orvik 0750 root orvik-log -' ]] ||
  fail "the tmpfiles.d entry is not the socket's directory: $(cat "$tree/usr/lib/tmpfiles.d/orvik.conf")"
# Its stanza rotates the incident file alone, with the site's default count of weeks.
stanza=$(cat "$tree/etc/logrotate.d/orvik")
[[ $(grep '^"' <<<"$stanza") == "\"$incidents\" {" ]] ||
  fail "orvik's stanza does not rotate the incident file alone: $(grep -v '^#' <<<"$stanza")"
grep -qx $'\trotate 52' <<<"$stanza" || fail "orvik's stanza does not keep 52 weeks by default"
control="$work/control"
dpkg-deb -e "$lab" "$control" || fail "dpkg-deb -e failed"
grep -E "^ +(prepare|forget) " "$control/postinst" "$control/postrm" | grep -v "'$incidents'" &&
  fail "orvik's scripts prepare or forget another file than the incident file"
grep -qx "  prepare '$incidents'" "$control/postinst" || fail "postinst does not prepare the incident file"
grep -qx '  make_run_dir /run/orvik' "$control/postinst" || fail "postinst does not make /run/orvik"
grep -rqF "$unused_log" "$control" "$tree/etc" && fail "orvik's scripts or stanza name the usage log file"
# The manual page names the facility and the socket where the file build names the log.
page=$(gzip -dc "$tree/usr/share/man/man1/orvik.1.gz" | groff -man -Tutf8 -ww -rLL=300n -P-cbou 2>"$work/groff.err")
[[ -s $work/groff.err ]] && fail "groff warns on the manual page: $(cat "$work/groff.err")"
grep -qxF "       syslog facility $facility, socket $socket" <<<"$page" ||
  fail "the manual page has no entry for the facility and the socket"
grep -qxF "       $socket" <<<"$page" || fail "the manual page has no entry for the socket"
grep -qF "$unused_log" <<<"$page" && fail "the manual page names the usage log file"
grep -qF 'When it is /dev/null (the default) nothing is kept.' <<<"$page" &&
  fail "the manual page speaks of the log file of a build without syslog"
hardened_and_stripped "$tree/usr/bin"

# 3. The central host's package.
[[ $(field "$central" Architecture) == all ]] || fail "orvik-central is not Architecture: all"
depends=$(field "$central" Depends)
for package in rsyslog rsyslog-relp logrotate; do
  grep -qw "$package" <<<"$depends" || fail "orvik-central does not depend on $package: $depends"
done
grep -qF "facility $facility" <<<"$(field "$central" Description)" ||
  fail "orvik-central's description does not name the facility: $(field "$central" Description)"
listing=$(dpkg-deb -c "$central" | awk '$1 !~ /^d/ { print $1, $2, $NF }' | sort -k3)
expected=$(sort -k3 <<'LIST'
-rw-r--r-- root/root ./etc/logrotate.d/orvik-central
-rw-r--r-- root/root ./etc/rsyslog.d/orvik-central.conf
-rw-r--r-- root/root ./usr/share/doc/orvik-central/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/orvik-central/copyright
LIST
)
[[ $listing == "$expected" ]] || fail "orvik-central's files differ; expected:"$'\n'"$expected"$'\n'"got:"$'\n'"$listing"
central_tree="$work/central-tree"
dpkg-deb -x "$central" "$central_tree" || fail "dpkg-deb -x failed"
# The example's rules, for the build's facility in place of the example's local3.
sed "s/local3\./$facility./g" "$source_tree/doc/examples/rsyslog-central.conf" >"$work/central-rules"
grep -q "^ *$facility\.=info " "$work/central-rules" || fail "the central rules take no $facility.=info record"
cmp -s "$central_tree/etc/rsyslog.d/orvik-central.conf" "$work/central-rules" ||
  fail "/etc/rsyslog.d/orvik-central.conf is not doc/examples/rsyslog-central.conf for $facility: $(diff "$work/central-rules" "$central_tree/etc/rsyslog.d/orvik-central.conf")"
cmp -s "$central_tree/etc/logrotate.d/orvik-central" "$source_tree/doc/examples/logrotate-central" ||
  fail "/etc/logrotate.d/orvik-central is not doc/examples/logrotate-central (52 weeks by default)"
dpkg-deb -e "$central" "$work/central-control" || fail "dpkg-deb -e failed"
[[ $(cat "$work/central-control/conffiles" 2>&1) == $'/etc/logrotate.d/orvik-central\n/etc/rsyslog.d/orvik-central.conf' ]] ||
  fail "orvik-central's conffiles are: $(cat "$work/central-control/conffiles" 2>&1)"
for script in postinst postrm; do
  sh -n "$work/central-control/$script" || fail "orvik-central's $script is not valid sh"
done
lintian_clean "$lab"
lintian_clean "$central"

# 4. Both on one host, in a temporary root.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log" "$root/etc"
: >"$root/var/lib/dpkg/status"
((EUID == 0)) && printf 'root:x:0:\n' >"$root/etc/group"
# in_root [PATH-FIRST] -- DPKG-ARGS: dpkg in the temporary root, with PATH-FIRST before PATH.
in_root() {
  local first=$1
  shift 2
  PATH=${first:+$first:}$PATH:/usr/sbin:/sbin dpkg --root="$root" --force-not-root --force-script-chrootless \
    --force-depends --log=/dev/null "$@" >>"$work/dpkg.log" 2>&1 || fail "dpkg $* failed: $(tail -n 5 "$work/dpkg.log")"
}
log_gid() { awk -F: '$1 == "orvik-log" { print $3 }' "$root/etc/group" 2>/dev/null; }
# owned DIR MODE: the directory exists and, as root, is root:orvik-log with MODE.
owned() {
  [[ -d $root$1 ]] || fail "[$1] is not made"
  ((EUID == 0)) && [[ $(stat -c '%a %u:%g' "$root$1" 2>&1) != "$2 0:$(log_gid)" ]] &&
    fail "[$1] is not $2 root:orvik-log: $(stat -c '%a %u:%g' "$root$1" 2>&1)"
}
in_root '' -- -i "$central"
in_root '' -- -i "$lab"
((EUID == 0)) && [[ -z $(log_gid) ]] && fail "no group orvik-log in the root's group file"
[[ $(grep -c '^orvik-log:' "$root/etc/group" 2>/dev/null) == "$((EUID == 0 ? 1 : 0))" ]] ||
  fail "the group orvik-log is not made once: $(grep '^orvik-log:' "$root/etc/group")"
owned /run/orvik 750
owned /var/log/orvik 2750
[[ -e $root$unused_log ]] && fail "the usage log file was created"
if ((EUID == 0)); then
  [[ $(stat -c '%a %u:%g' "$root$incidents") == "660 0:$(log_gid)" ]] ||
    fail "the incident file is not 0660 root:orvik-log: $(stat -c '%a %u:%g' "$root$incidents")"
fi
append_only_kept "$work" && append_only "after installing" "$root$incidents"
# Where systemd-tmpfiles fails (or is missing), postinst makes the directory itself.
rm -rf "$root/run/orvik"
mkdir -p "$work/stub"
printf '#!/bin/sh\necho "$*" >>"%s/tmpfiles-called"\nexit 1\n' "$work" >"$work/stub/systemd-tmpfiles"
chmod 755 "$work/stub/systemd-tmpfiles"
in_root "$work/stub" -- -i "$lab"
if ((EUID == 0)); then
  grep -qx -- "--root=$root --create orvik.conf" "$work/tmpfiles-called" ||
    fail "postinst did not run systemd-tmpfiles for orvik.conf: $(cat "$work/tmpfiles-called" 2>&1)"
fi
owned /run/orvik 750

# logrotate reads both packages' stanzas, pointed at the temporary root, without an error: no file
# is rotated twice.
mkdir -p "$work/logrotate.d"
for name in orvik orvik-central; do
  sed -e "s|^\"/var/log/|\"$root/var/log/|; s|^/var/log/|$root/var/log/|" \
      -e "s/^\(\s*create 0[0-7]*\) root orvik-log$/\1 $(id -un) $(id -gn)/" \
      "$root/etc/logrotate.d/$name" >"$work/logrotate.d/$name"
done
logrotate=$(command -v logrotate || echo /usr/sbin/logrotate)
"$logrotate" -d -s "$work/logrotate.state" "$work/logrotate.d" >"$work/logrotate.out" 2>&1 ||
  fail "logrotate -d fails on the two stanzas: $(grep -i error "$work/logrotate.out")"
grep -i 'error\|duplicate' "$work/logrotate.out" && fail "logrotate -d reports errors on the two stanzas"
grep -qF "rotating pattern: \"$root$incidents\"" "$work/logrotate.out" &&
  grep -qF "rotating pattern: $root/var/log/orvik/usage.log" "$work/logrotate.out" ||
  fail "logrotate -d does not read both stanzas: $(head -n 20 "$work/logrotate.out")"

# Purging both deletes the append-only incident file, the central files and their directories.
printf 'a record\n' >"$root/var/log/orvik/usage.log"
printf 'a record\n' | gzip >"$root/var/log/orvik/usage.log.2.gz"
in_root '' -- -P orvik
in_root '' -- -P orvik-central
for gone in "$incidents" /var/log/orvik-lab /var/log/orvik /etc/logrotate.d/orvik-central \
  /etc/rsyslog.d/orvik-central.conf /usr/lib/tmpfiles.d/orvik.conf; do
  [[ -e $root$gone ]] && fail "purging left [$gone]"
done
[[ -d $root/var/log ]] || fail "purging removed /var/log itself"

finish
