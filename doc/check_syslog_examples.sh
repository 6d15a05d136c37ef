#!/bin/sh
# The deployment examples for sending the usage log to a central host are configurations that
# rsyslogd and logrotate accept as they are, set in a main configuration like Debian's.
# Usage: check_syslog_examples.sh EXAMPLES-DIR
examples=${1:?examples directory}
PATH=$PATH:/usr/sbin:/sbin
work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-syslog-examples.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
failures=0

for example in rsyslog-lab.conf rsyslog-central.conf; do
  # Debian's /etc/rsyslog.conf sets the work directory, then includes /etc/rsyslog.d/*.conf.
  { printf 'global(workDirectory="%s")\n' "$work"; cat "$examples/$example"; } >"$work/$example"
  if ! rsyslogd -N1 -f "$work/$example" >"$work/out" 2>&1 || grep -qi 'error\|warning' "$work/out"; then
    echo "FAIL: rsyslogd does not accept $example:" >&2
    cat "$work/out" >&2
    failures=$((failures + 1))
  fi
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
