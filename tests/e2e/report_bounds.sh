# orvik-report on a million distinct groups, lab machines or students: the CSV files keep every
# row, the page stays under 2 MB and the summary under 40 lines, each list ending "and N more";
# stamps that run from 1970 to 2199 draw attempts over time in a bar per year, a few hundred at
# most. Each student builds once, so the students are made stuck by a single failure in the
# period of the log (--stuck-attempts 1, a window of 20000 minutes): a third of a million of them.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_REPORT_BIN:?ORVIK_REPORT_BIN must name the orvik-report program}"

k_distinct=1000000

# distinct_log KIND FILE: a million builds, each of its own group, lab machine or student (with a
# uid of its own); the other fields take few values (3 students, 2 exercises), and one build in
# three fails.
distinct_log() {
  awk -v kind="$1" -v n="$k_distinct" 'BEGIN {
    for (i = 0; i < n; i++) {
      group = kind == "groups" ? "g" i : "C"
      login = kind == "students" ? "s" i : "s" (i % 3)
      uid = kind == "students" ? 100000 + i : 1000 + (i % 3)
      outcome = i % 3 == 0 ? "  *ERREUR* 1" : "  *OK*"
      line = (513680000 + i) "#2024-03-04--09:10:00#" group "#" login "#" uid "# compile /home/" login "/td" (i % 2) "/a.adb (100 bytes) ecran .. " outcome
      if (kind == "hosts") line = "Mar  4 09:10:01 pc" i " orvik[7]: " line
      print line
    }
  }' >"$2"
}

for kind in groups hosts students; do
  begin_case "a million distinct $kind"
  distinct_log "$kind" "$case_dir/usage.log"
  stuck_options=()
  [ "$kind" = students ] && stuck_options=(--stuck-attempts 1 --window 20000)
  run_orvik "$case_dir" -- "$ORVIK_REPORT_BIN" --csv csv --html page.html "${stuck_options[@]}" usage.log
  expect_status 0
  page_bytes=$(stat -c %s "$case_dir/page.html")
  summary_lines=$(wc -l <"$case_dir/out")
  printf '%s: page %d bytes, summary %d lines\n' "$kind" "$page_bytes" "$summary_lines"
  [ "$page_bytes" -lt 2000000 ] || fail "the page has $page_bytes bytes"
  [ "$summary_lines" -lt 40 ] || fail "the summary has $summary_lines lines"
  rows=$(($(wc -l <"$case_dir/csv/$kind.csv") - 1))
  [ "$rows" -eq "$k_distinct" ] || fail "$kind.csv has $rows rows"
  grep -q '^and [0-9]* more (' "$case_dir/out" || fail 'no "and N more" in the summary'
  if [ "$kind" = students ]; then
    stuck=$(($(wc -l <"$case_dir/csv/stuck.csv") - 1))
    [ "$stuck" -eq $(((k_distinct + 2) / 3)) ] || fail "stuck.csv has $stuck rows"
    grep -qx "and $((stuck - 5)) more (stuck.csv, the page)" "$case_dir/out" ||
      fail "the stuck students' \"and N more\": $(grep '^and ' "$case_dir/out")"
  fi
  grep -q '<p class="more">and [0-9]* more' "$case_dir/page.html" || fail 'no "and N more" on the page'
  end_case
done

begin_case 'a third of a million distinct kinds of compiler error, each repeated by a student of its own'
# A million builds by 333,334 students: each fails twice on an error of a kind of its own (a name
# of letters outside quotes), then builds; 666,667 error lines of 333,334 kinds, and all but the
# last student repeat theirs.
awk -v n="$k_distinct" 'function letters(i,   s) {
    s = ""
    do { s = sprintf("%c", 97 + i % 26) s; i = int(i / 26) } while (i > 0)
    return s
  }
  BEGIN {
    for (i = 0; i < n; i++) {
      record = (513680000 + i) "#2024-03-04--09:10:00#C#s" int(i / 3) "#" (100000 + int(i / 3)) "#"
      path = " /home/s/td/a.adb (100 bytes) "
      if (i % 3 != 2) print record " erreur" path "a.adb:1:2 1 missing " letters(int(i / 3))
      print record " compile" path " ..   " (i % 3 == 2 ? "*OK*" : "*ERREUR* 1")
    }
  }' >"$case_dir/usage.log"
run_orvik "$case_dir" -- "$ORVIK_REPORT_BIN" --csv csv --html page.html usage.log
expect_status 0
page_bytes=$(stat -c %s "$case_dir/page.html")
summary_lines=$(wc -l <"$case_dir/out")
printf 'kinds of error: page %d bytes, summary %d lines\n' "$page_bytes" "$summary_lines"
[ "$page_bytes" -lt 2000000 ] || fail "the page has $page_bytes bytes"
[ "$summary_lines" -le 40 ] || fail "the summary has $summary_lines lines"
rows=$(($(wc -l <"$case_dir/csv/errors.csv") - 1))
[ "$rows" -eq $((2 * (k_distinct / 3) + 1)) ] || fail "errors.csv has $rows rows"
kinds=$((k_distinct / 3 + 1))
grep -q "^Errors: $rows compiler-error lines of $rows failed attempts, $kinds kinds$" "$case_dir/out" ||
  fail "the errors' title: $(grep '^Errors' "$case_dir/out")"
grep -qx "and $((kinds - 10)) more (errors.csv, the page)" "$case_dir/out" ||
  fail "the kinds' \"and N more\": $(grep '^and ' "$case_dir/out")"
grep -qF "<p class=\"more\">and $((kinds - 15)) more (errors.csv)</p>" "$case_dir/page.html" ||
  fail 'no "and N more" kinds on the page'
grep -qF "<p class=\"more\">and $((kinds - 1 - 10)) more (students.csv)</p>" "$case_dir/page.html" ||
  fail 'no "and N more" students who repeat on the page'
end_case

begin_case 'stamps from 1970 to 2199 in one log: the chart over time has one bar per year'
lines '1#1970-01-01--10:00:00#C#ann#1000# compile /home/ann/td1/a.adb (9 bytes) ecran ..   *OK*' \
  '2#2024-03-07--10:00:00#C#ann#1000# compile /home/ann/td1/a.adb (9 bytes) ecran ..   *ERREUR* 1' \
  '3#2199-12-31--10:00:00#C#ann#1000# compile /home/ann/td1/a.adb (9 bytes) ecran ..   *OK*' >"$case_dir/usage.log"
run_orvik "$case_dir" -- "$ORVIK_REPORT_BIN" --html page.html usage.log
expect_status 0
chart=$(grep '<figure class="chart" id="chart-days">' "$case_dir/page.html")
for text in '>Attempts per year, by outcome</title>' '>year</text>' '<title>1970: 1 OK</title>' \
  '<title>2024: 1 failed</title>' '<title>2199: 1 OK</title>'; do
  grep -qF -- "$text" <<<"$chart" || fail "the chart over time lacks: $text"
done
# 230 bars share the plot's 820 units, each drawn 0.8 of its share wide: 2.9.
widths=$(grep -o '<rect [^>]*width="[0-9.]*"' <<<"$chart" | sed 's/.*width="//; s/"$//' | sort -u | tr '\n' ' ')
[ "$widths" = '2.9 ' ] || fail "bars ${widths:-none} wide, expected 2.9 (230 of them)"
end_case

finish_tests
