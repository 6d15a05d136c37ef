#!/bin/sh
# The deployment examples for sending the usage log to a central host are configurations that
# rsyslogd and logrotate accept as they are, set in a main configuration like Debian's (which
# loads imuxsock for /dev/log). rsyslogd checks that the TLS examples' certificate files can be
# read: they are given a throw-away authority's, made here.
# Usage: check_syslog_examples.sh EXAMPLES-DIR
examples=${1:?examples directory}
PATH=$PATH:/usr/sbin:/sbin
work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-syslog-examples.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0

if ! command -v openssl >/dev/null 2>&1; then
  echo "FAIL: openssl is needed to make the TLS examples' certificates (tools/install-deps.sh test)" >&2
  exit 1
fi
mkdir "$work/tls"
if ! { openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=orvik-check-ca \
         -keyout "$work/tls/ca.key" -out "$work/tls/ca.pem" &&
       for name in lab central; do
         openssl req -newkey rsa:2048 -nodes -subj "/CN=$name.example.org" \
           -keyout "$work/tls/$name.key" -out "$work/tls/$name.csr" &&
         openssl x509 -req -days 1 -in "$work/tls/$name.csr" -CA "$work/tls/ca.pem" -CAkey "$work/tls/ca.key" \
           -CAcreateserial -out "$work/tls/$name.pem" || exit 1
       done; } >"$work/out" 2>&1; then
  echo "FAIL: openssl could not make the certificates:" >&2
  cat "$work/out" >&2
  exit 1
fi

for example in rsyslog-lab.conf rsyslog-central.conf rsyslog-lab-tls.conf rsyslog-central-tls.conf; do
  # Debian's /etc/rsyslog.conf loads imuxsock, sets the work directory, then includes
  # /etc/rsyslog.d/*.conf.
  { printf 'module(load="imuxsock")\nglobal(workDirectory="%s")\n' "$work"
    sed "s|\"/etc/orvik/tls/|\"$work/tls/|" "$examples/$example"; } >"$work/$example"
  if ! rsyslogd -N1 -f "$work/$example" >"$work/out" 2>&1 || grep -qi 'error\|warning' "$work/out"; then
    echo "FAIL: rsyslogd does not accept $example:" >&2
    cat "$work/out" >&2
    failures=$((failures + 1))
  fi
done

# What the examples promise of each other: the lab machines forward from orvik's own socket alone,
# through a queue that outlives a restart, and the central host writes what its RELP input alone
# receives.
for example in rsyslog-lab.conf rsyslog-lab-tls.conf; do
  for line in 'input(type="imuxsock" socket="/run/orvik/log" ruleset="orvik-forward"' \
              'ruleset(name="orvik-forward") {' 'rebindInterval="1"' 'queue.saveOnShutdown="on"' \
              'action.resumeRetryCount="-1"'; do
    grep -qF "$line" "$examples/$example" ||
      { echo "FAIL: $example lacks $line" >&2; failures=$((failures + 1)); }
  done
  [ "$(grep -c 'type="omrelp"' "$examples/$example")" = 1 ] ||
    { echo "FAIL: $example forwards with more than one action" >&2; failures=$((failures + 1)); }
done
for example in rsyslog-central.conf rsyslog-central-tls.conf; do
  for line in 'input(type="imrelp" port="2514" ruleset="orvik-central"' 'ruleset(name="orvik-central") {'; do
    grep -qF "$line" "$examples/$example" ||
      { echo "FAIL: $example lacks $line" >&2; failures=$((failures + 1)); }
  done
done

# The group orvik-log, which the packages make, read as the checking user's own where it is missing.
stanza=$examples/logrotate-central
if ! getent group orvik-log >/dev/null; then
  sed "s/^\([[:space:]]*create [0-7]* [^ ]*\) orvik-log\$/\1 $(id -gn)/" "$stanza" >"$work/logrotate-central"
  stanza=$work/logrotate-central
fi
if ! logrotate -d -s "$work/state" "$stanza" >"$work/out" 2>&1 ||
   grep -q '^error' "$work/out"; then
  echo "FAIL: logrotate does not accept logrotate-central:" >&2
  cat "$work/out" >&2
  failures=$((failures + 1))
fi
grep -q '^[[:space:]]*/usr/lib/rsyslog/rsyslog-rotate$' "$examples/logrotate-central" ||
  { echo "FAIL: logrotate-central does not make rsyslog reopen the file" >&2; failures=$((failures + 1)); }

[ "$failures" -eq 0 ] && echo "syslog examples: accepted by rsyslogd and logrotate"
[ "$failures" -eq 0 ]
