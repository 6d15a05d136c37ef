# orvik-report's outputs never harm its inputs, as a teacher with a careless command line or a
# student who plants links and FIFOs would find out: outputs that would replace a log, a page's
# name forgotten, --csv directories open to all, logs that never end, links at the outputs' paths.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_REPORT_BIN:?ORVIK_REPORT_BIN must name the orvik-report program}"

help_hint=' (orvik-report --help lists the options)'

# Each case runs in $work, so that out and err stay outside what the run may write.
begin_work() {
  begin_case "$1"
  work=$case_dir/w
  mkdir "$work"
  one_log "$work/usage.log"
}

one_log() {
  lines '513680000#2024-03-04--09:10:00#C#ann#2001# compile /home/ann/td1/a.adb (100 bytes) ecran ..   *OK*' \
    '513683000#2024-03-04--10:00:00#C#bob#2002# compile /home/bob/td1/a.adb (90 bytes) ecran ..   *ERREUR* 1' >"$1"
}

report() { run_orvik "$work" -- timeout 20 "$ORVIK_REPORT_BIN" "$@"; }

# Every name under $work with its kind and mode, and for all but directories its size, time of
# change and link target.
snapshot() {
  (cd "$work" && find . \( -type d -printf '%p %y %m\n' \) -o -printf '%p %y %m %s %C@ %l\n' | LC_ALL=C sort)
}

# expect_refused MESSAGE ARG...: the run ends with status 2, MESSAGE as its one line on standard
# error, nothing on standard output, and nothing under $work changed.
expect_refused() {
  local message=$1
  shift
  local before
  before=$(snapshot)
  report "$@"
  expect_status 2
  expect_text 'standard error' "orvik-report: $message"$'\n' "$case_dir/err"
  expect_text 'standard output' '' "$case_dir/out"
  [ "$(snapshot)" = "$before" ] || fail "the refused run changed files: $(diff <(echo "$before") <(snapshot))"
}

begin_work '--html with the page forgotten: the log named after it is refused, not replaced'
cp "$work/usage.log" "$case_dir/usage.log.orig"
expect_refused "--html needs a file name ending in .html or .htm, not 'usage.log'$help_hint" --html usage.log
cmp -s "$work/usage.log" "$case_dir/usage.log.orig" || fail 'the log changed'
expect_refused "--html needs a file name ending in .html or .htm, not 'usage.log'$help_hint" --html=usage.log usage.log
report --html PAGE.HTM usage.log
expect_status 0
grep -q '^<!DOCTYPE html>' "$work/PAGE.HTM" || fail 'no page in PAGE.HTM'
end_case

begin_work 'an output that is one of the logs: refused by device and inode, the log unchanged'
mv "$work/usage.log" "$work/page.html"
cp "$work/page.html" "$case_dir/log.orig"
expect_refused "--html page.html would replace the log page.html$help_hint" --html page.html page.html
ln -s page.html "$work/link.html"
expect_refused "--html link.html would replace the log page.html$help_hint" --html link.html page.html
ln "$work/page.html" "$work/hard.html"
expect_refused "--html hard.html would replace the log page.html$help_hint" --html hard.html page.html
(cd "$work" && exec env -i PATH="$e2e_path" timeout 20 "$ORVIK_REPORT_BIN" --html page.html - <page.html) \
  >"$case_dir/out" 2>"$case_dir/err"
status=$?
expect_status 2
expect_text 'standard error (standard input from the page)' \
  "orvik-report: --html page.html would replace the log standard input$help_hint"$'\n' "$case_dir/err"
cmp -s "$work/page.html" "$case_dir/log.orig" || fail 'the log changed'
mkdir "$work/csv"
mv "$work/page.html" "$work/csv/builds.csv"
rm "$work/link.html" "$work/hard.html"
expect_refused "--csv csv would replace the log csv/builds.csv$help_hint" --csv csv csv/builds.csv
expect_refused "--csv ./csv/ would replace the log csv/builds.csv$help_hint" --csv ./csv/ csv/builds.csv
cmp -s "$work/csv/builds.csv" "$case_dir/log.orig" || fail 'the log in the --csv directory changed'
# A log beside the CSV files that is none of them is read.
mv "$work/csv/builds.csv" "$work/csv/usage.log"
report --csv csv csv/usage.log
expect_status 0
cmp -s "$work/csv/usage.log" "$case_dir/log.orig" || fail 'the log beside the CSV files changed'
[ "$(wc -l <"$work/csv/builds.csv")" -eq 3 ] || fail "builds.csv: $(cat "$work/csv/builds.csv")"
end_case

begin_work 'a --csv directory everyone may write to is refused, sticky or not, even through a link'
for mode in 777 1777 773; do
  mkdir "$work/open-$mode"
  chmod "$mode" "$work/open-$mode"
  expect_refused "--csv open-$mode is a directory everyone may write to; name one of your own$help_hint" \
    --csv "open-$mode" usage.log
done
ln -s open-1777 "$work/link"
expect_refused "--csv link is a directory everyone may write to; name one of your own$help_hint" --csv link usage.log
end_case

begin_work 'links planted at the outputs: each replaced by the new file, what they point to unchanged'
mkdir "$work/csv" "$work/private"
chmod 755 "$work/csv"
printf 'secret\n' >"$work/private/victim"
chmod 600 "$work/private/victim"
cp "$work/private/victim" "$case_dir/victim.orig"
for name in students.csv builds.csv faults.csv; do ln -s ../private/victim "$work/csv/$name"; done
ln -s ../private/nothing "$work/csv/groups.csv"
ln -s private/victim "$work/page.html"
report --csv csv --html page.html usage.log
expect_status 0
cmp -s "$work/private/victim" "$case_dir/victim.orig" || fail "the link's target changed: $(head -c 80 "$work/private/victim")"
[ "$(stat -c %a "$work/private/victim")" = 600 ] || fail 'the mode of the link target changed'
[ ! -e "$work/private/nothing" ] || fail 'the dangling link was followed'
for f in csv/students.csv csv/builds.csv csv/faults.csv csv/groups.csv page.html; do
  [ -f "$work/$f" ] && [ ! -L "$work/$f" ] || fail "$f is not a regular file"
done
grep -q '^ann,1,1,0,0,100.0,' "$work/csv/students.csv" || fail "students.csv: $(head -c 200 "$work/csv/students.csv")"
grep -q '^<!DOCTYPE html>' "$work/page.html" || fail 'no page at page.html'
end_case

begin_work 'logs that may never end: a FIFO, a link to one, /dev/zero; refused at once, with status 2'
mkfifo "$work/fifo" "$work/fifo.gz"
ln -s fifo "$work/fifo-link"
fifo_refused='a FIFO, not a regular file (to read it, name - and redirect standard input from it)'
expect_refused "fifo: $fifo_refused" fifo
expect_refused "fifo-link: $fifo_refused" --csv csv --html page.html usage.log fifo-link
expect_refused "fifo.gz: $fifo_refused" fifo.gz
expect_refused '/dev/zero: a character device, not a regular file' --csv csv usage.log /dev/zero
expect_refused 'dir: No such file or directory' dir
mkdir "$work/dir"
expect_refused 'dir: Is a directory' --html page.html dir
# Standard input stays for streams: a pipe, and the FIFO given to it.
one_log "$case_dir/log"
(cd "$work" && cat "$case_dir/log" | env -i PATH="$e2e_path" timeout 20 "$ORVIK_REPORT_BIN" --csv csv -) \
  >"$case_dir/out" 2>"$case_dir/err"
status=$?
expect_status 0
grep -q '^Attempts:  2: 1 OK, 1 failed, 0 refused, 0 unknown; ' "$case_dir/out" || fail "from a pipe: $(cat "$case_dir/out" "$case_dir/err")"
[ "$(wc -l <"$work/csv/builds.csv")" -eq 3 ] || fail "builds.csv from a pipe: $(cat "$work/csv/builds.csv")"
(cat "$case_dir/log" >"$work/fifo") &
writer=$!
(cd "$work" && exec env -i PATH="$e2e_path" timeout 20 "$ORVIK_REPORT_BIN" - <fifo) >"$case_dir/out" 2>"$case_dir/err"
status=$?
wait "$writer"
expect_status 0
grep -q '^Attempts:  2: 1 OK, 1 failed, 0 refused, 0 unknown; ' "$case_dir/out" || fail "from the FIFO: $(cat "$case_dir/out" "$case_dir/err")"
end_case

begin_work 'modes: a replaced output keeps its own, a new one takes 0644 less the umask'
report --csv csv --html page.html usage.log
expect_status 0
chmod 600 "$work/page.html" "$work/csv/students.csv"
chmod 640 "$work/csv/builds.csv"
run_orvik "$work" -- sh -c 'umask 077 && exec "$@"' sh "$ORVIK_REPORT_BIN" --csv csv --html page.html usage.log
expect_status 0
[ "$(stat -c %a "$work/page.html" "$work/csv/students.csv" "$work/csv/builds.csv" "$work/csv/groups.csv")" = \
  "$(printf '%s\n' 600 600 640 644)" ] || fail "modes after a replace: $(stat -c '%n %a' "$work/page.html" "$work/csv"/*)"
run_orvik "$work" -- sh -c 'umask 027 && exec "$@"' sh "$ORVIK_REPORT_BIN" --csv new --html new.html usage.log
expect_status 0
[ "$(stat -c %a "$work/new.html" "$work/new/students.csv" "$work/new/builds.csv")" = "$(printf '%s\n' 640 640 640)" ] ||
  fail "modes of new files under umask 027: $(stat -c '%n %a' "$work/new.html" "$work/new"/*)"
[ "$(stat -c %a "$work/new")" = 750 ] || fail "mode of the new --csv directory: $(stat -c %a "$work/new")"
run_orvik "$work" -- sh -c 'umask 000 && exec "$@"' sh "$ORVIK_REPORT_BIN" --csv new0 usage.log
expect_status 0
[ "$(stat -c %a "$work/new0" "$work/new0/hosts.csv")" = "$(printf '%s\n' 775 644)" ] ||
  fail "modes under umask 000: $(stat -c '%n %a' "$work/new0" "$work/new0"/*)"
end_case

begin_work 'a run that fails while reading leaves every output as it was and no temporary file'
report --csv csv --html page.html usage.log
expect_status 0
seq 1 100000 | gzip | head -c 20000 >"$work/cut.gz"
before=$(snapshot)
report --csv csv --html page.html usage.log cut.gz
expect_status 2
grep -q '^orvik-report: cut.gz: ' "$case_dir/err" || fail "$(cat "$case_dir/err")"
[ "$(snapshot)" = "$before" ] || fail "the failed run changed files: $(diff <(echo "$before") <(snapshot))"
end_case

finish_tests
