# The page of orvik-report as a browser builds it: Debian's Chromium, headless, loads the page of a
# known log, and the DOM it makes holds the eight charts with their titles and axis labels, the
# figures of that log, and a student's markup as text only; the page of a log followed loads with
# its refresh and shows when its last line came and who is stuck now. Skipped (status 77) when
# Chromium is not installed; tools/install-deps.sh test installs it.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_REPORT_BIN:?ORVIK_REPORT_BIN must name the orvik-report program}"
find_chromium

# dump_dom PAGE OUT [ARG...]: the DOM of PAGE after loading, serialised.
dump_dom() {
  headless_chromium "${@:3}" --dump-dom "file://$1" >"$2" 2>"$case_dir/browser.err"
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

begin_case "a followed log's page: loads with its refresh, tells when the last line came and who is stuck now"
# Four failures of dana at td1/a.adb over the last 15 minutes, the first 15 minutes ago.
now=$(date +%s)
for minutes in 15 10 5 1; do
  at=$((now - minutes * 60))
  printf '%d#%s#C#dana#2004# compile /home/dana/td1/a.adb (51 bytes) ecran ..   *ERREUR* 1\n' \
    $((at - 1195851500)) "$(date -d "@$at" +%Y-%m-%d--%H:%M:%S)"
done >"$case_dir/usage.log"
(cd "$case_dir" && exec env -i PATH="$e2e_path" HOME="$case_home" "$ORVIK_REPORT_BIN" --follow --every 2 \
  --html page.html usage.log) >"$case_dir/out" 2>"$case_dir/err" &
follow_pid=$!
for _ in $(seq 1 100); do
  [ -s "$case_dir/page.html" ] && break
  sleep 0.1
done
page=$(cd "$case_dir" && pwd -P)/page.html
# The DOM once loaded: a budget of virtual time would have the page reload itself without end.
dump_dom "$page" "$case_dir/dom.html"
kill -TERM "$follow_pid"
wait "$follow_pid"
status=$?
expect_status 0
dom=$(cat "$case_dir/dom.html")
[ -n "$dom" ] || fail "the browser gave no DOM: $(tail -n 5 "$case_dir/browser.err")"
for text in '<meta http-equiv="refresh" content="2">' '<dt>last line read</dt>' \
  '<td class="text">dana</td><td>2004</td><td class="text">C</td><td class="text">td1/a.adb</td>' \
  '<td>4</td><td class="text">1</td></tr>'; do
  grep -qF -- "$text" <<<"$dom" || fail "the DOM lacks: $text"
done
grep -qE '<td>1[56]</td><td>4</td>' <<<"$dom" || fail "dana is not stuck for 15 minutes: $(grep -o 'dana.*' <<<"$dom" | head -c 400)"
grep -qi '<script' <<<"$dom" && fail 'the page holds a script'
end_case

finish_tests
