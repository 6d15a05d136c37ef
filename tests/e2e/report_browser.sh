# The page of orvik-report as a browser builds it: Debian's Chromium, headless, loads the page of a
# known log, and the DOM it makes holds the eight charts with their titles and axis labels, the
# figures of that log, and a student's markup as text only. Skipped (status 77) when Chromium is
# not installed; tools/install-deps.sh test installs it.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_REPORT_BIN:?ORVIK_REPORT_BIN must name the orvik-report program}"
browser=$(command -v chromium || true)
if [ -z "$browser" ]; then
  echo 'chromium is not installed (tools/install-deps.sh test installs it): skipped'
  rm -rf "$e2e_root"
  exit 77
fi

# dump_dom PAGE OUT: the DOM of PAGE after loading, serialised, with a profile of its own and
# nothing fetched or started besides.
dump_dom() {
  mkdir -p "$case_dir/profile"
  timeout 120 "$browser" --headless --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$case_dir/profile" --dump-dom "file://$1" >"$2" 2>"$case_dir/browser.err"
}

begin_case 'the page of a known log in a headless browser: charts, figures, markup as text'
lines '513679000#2024-03-04--08:53:20#C#ann#2001# regle 2 /home/ann/td1/a.adb (100 bytes) 5:4' \
  '513680000#2024-03-04--09:10:00#C#ann#2001# compile /home/ann/td1/a.adb (100 bytes) ecran ..   *OK*' \
  '513786100#2024-03-05--14:38:20#D#dan#2004# regle 7 /home/dan/td3/c.adb (-1 bytes) 1:1' \
  '513683000#2024-03-04--10:00:00#C#bob#2002# erreur /home/bob/td1/a.adb (90 bytes) a.adb:3:7 1 "Compteur" is undefined' \
  '513683000#2024-03-04--10:00:00#C#bob#2002# compile /home/bob/td1/a.adb (90 bytes) ecran, tarvo ..   *ERREUR* 1' \
  '513785000#2024-03-05--14:20:00#D#cy#2003# erreur /home/cy/td1/a.adb (91 bytes) a.adb:9:1 2 "<i>" is undefined' \
  '513785000#2024-03-05--14:20:00#D#cy#2003# compile /home/cy/td1/a.adb (91 bytes) ecran ..   *ERREUR* 1' \
  '513786000#2024-03-05--14:36:40#D#dan#2004# compile /home/dan/td2/<b id="injected">b.adb (51 bytes) tarvo ..   *ERREUR* 2' \
  '  *ERREUR* 4' >"$case_dir/usage.log"
run_orvik "$case_dir" -- "$ORVIK_REPORT_BIN" --html page.html usage.log
expect_status 0
page=$(cd "$case_dir" && pwd -P)/page.html
dump_dom "$page" "$case_dir/dom.html"
[ -s "$case_dir/dom.html" ] || fail "the browser gave no DOM: $(tail -n 5 "$case_dir/browser.err")"
dom=$(cat "$case_dir/dom.html")
[ "$(grep -o '<svg ' <<<"$dom" | wc -l)" -eq 8 ] || fail "$(grep -o '<svg ' <<<"$dom" | wc -l) charts, expected 8"
# Six attempts: ann's fault line and success, bob's and cy's failures at td1/a.adb, each after a
# compiler-error line, of two kinds, and dan's failure and fault line, each at an exercise of his own
# tried once (stray). Success: 1 of 6.
for text in '>Attempts per day, by outcome</title>' '>Attempts by hour and weekday</title>' \
  '>Success rate per group</title>' '>Exercises by share of attempts not OK</title>' \
  '>Course libraries named by builds</title>' '>day (local date)</text>' '>hour of the day (local time)</text>' \
  '>weekday</text>' '<title>2024-03-04: 1 OK</title>' '<title>2024-03-04: 1 refused</title>' \
  '<title>2024-03-05: 2 failed</title>' '<title>2024-03-05: 1 refused</title>' '<title>Mon 09: 1 attempts</title>' \
  '<title>Tue 14: 3 attempts</title>' '<title>td1/a.adb: 50 % failed</title>' '<title>td1/a.adb: 25 % refused</title>' \
  '<title>ecran: 3</title>' '<title>C: 33.3 %</title>' '<td class="text">attempts</td><td>6</td>' \
  '>Median time to fix per exercise</title>' '>Fault lines by rule</title>' \
  '<title>td1/a.adb: 16.7 min</title>' '>2 : variables du programme principal avant un sous-programme</text>' \
  "<title>7 : nom de l'acteur Tarvo mal ecrit: 1</title>" '<td class="text">refused (a course rule)</td><td>2</td>' \
  '<td class="text">success rate (OK of known outcomes)</td><td>16.7 %</td>' \
  '<td class="text">exercises of the course</td><td>1</td>' '<td class="text">stray exercises</td><td>2</td>' \
  '<td class="text">orphan outcome</td><td>1</td>' 'td2/&lt;b id="injected"&gt;b.adb' \
  '>Compiler-error lines by kind</title>' '<title>"_" is undefined: 1</title>' \
  '<title>"&lt;_&gt;" is undefined: 1</title>' '>error lines</text>' \
  '<td class="text">"&lt;i&gt;" is undefined</td>'; do
  grep -qF -- "$text" <<<"$dom" || fail "the DOM lacks: $text"
done
grep -q 'id="injected"' <<<"${dom//&lt;b id=\"injected\"/}" && fail 'markup from the log became an element'
end_case

finish_tests
