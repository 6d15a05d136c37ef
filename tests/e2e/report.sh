# orvik-report as a teacher runs it: on a known log of every shape, with each option, on gzip
# logs and standard input, with hostile names from students, and with wrong arguments.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_REPORT_BIN:?ORVIK_REPORT_BIN must name the orvik-report program}"

# known_log FILE: six builds of five students in two groups over two days, one interleaved pair
# (whose first half, directly followed by the other's record, is a fragment), an orphan outcome, a
# refusal text, a torn line and an entry without a date.
known_log() {
  lines '513680000#2024-03-04--09:10:00#C#ann#2001# compile /home/ann/td1/a.adb (100 bytes) ecran ..   *OK*' \
    '513683000#2024-03-04--10:00:00#C#bob#2002# compile /home/bob/td1/a.adb (90 bytes) ecran, tarvo ..   *ERREUR* 1' \
    '513785000#2024-03-05--14:20:00#C#bob#2002# compile /home/bob/td1/a.adb (91 bytes) ecran, tarvo ..   *ERREUR* 1' \
    '513786000#2024-03-05--14:36:40#D#cy#2003# compile /home/cy/td2/b.adb (50 bytes)  .. 513786001#2024-03-05--14:36:41#D#dan#2004# compile /home/dan/td2/b.adb (51 bytes) tarvo ..   *OK*' \
    '  *ERREUR* 4' \
    "*** Erreur : Le nom du fichier source 'x.txt' devrait se terminer par .adb" \
    '#### torn' \
    '5##D#eve#2005# compile /home/eve/td2/b.adb (52 bytes)  ..   *ERREUR* 2' >"$1"
}

# Five attempts, all builds: 2 OK, 3 failed; bob's two failures in a row are fewer than the three
# that make a student stuck. Now is dan's success, the latest attempt.
known_summary=$(cat <<'SUMMARY'
Period:    2024-03-04 to 2024-03-05 (2 days with attempts, 1 attempt without a date)
Attempts:  5: 2 OK, 3 failed, 0 refused, 0 unknown; success 40.0 % of known outcomes
Students:  4   groups: 2   exercises: 2, and 0 stray
Stuck: 3+ failed or refused in a row, last within 1440 min of 2024-03-05--14:36:41
       nobody
Group      attempts      OK  failed refused unknown students  success
C                 3       1       2       0       0        2   33.3 %
D                 2       1       1       0       0        2   50.0 %
Exercises, by share of attempts not OK
 success attempts  failed refused students reached fix (median)  exercise
  33.3 %        3       2       0        2       1            -  td1/a.adb
  50.0 %        2       1       0        2       1            -  td2/b.adb
Skipped:   1 refusal, 1 orphan outcome, 1 unrecognised, 0 other program, 1 fragment, 0 orphan error,
           0 duplicate; 0 entries left out by --since, --until or --group
SUMMARY
)

known_builds=$(printf '%s\r\n' 'time_offset,date,group,login,uid,directory,source,size,actors,status,host' \
  '513680000,2024-03-04T09:10:00,C,ann,2001,/home/ann/td1,a.adb,100,ecran,0,' \
  '513683000,2024-03-04T10:00:00,C,bob,2002,/home/bob/td1,a.adb,90,ecran tarvo,1,' \
  '513785000,2024-03-05T14:20:00,C,bob,2002,/home/bob/td1,a.adb,91,ecran tarvo,1,' \
  '513786001,2024-03-05T14:36:41,D,dan,2004,/home/dan/td2,b.adb,51,tarvo,0,' \
  '5,,D,eve,2005,/home/eve/td2,b.adb,52,,2,')
known_builds=${known_builds%$'\r'}

exercises_header=exercise,builds,successes,failures,unknown,success_rate,students,faults,faults_rule_1,faults_rule_2
exercises_header+=,faults_rule_3,faults_rule_4,faults_rule_5,faults_rule_6,faults_rule_7,fixed,median_fix_s,p90_fix_s,open
exercises_header+=,attempts,refused,reached_ok,median_attempts_to_ok,stray,top_error,top_error_count
attempts_header=time_offset,date,group,login,uid,directory,source,size,exercise,outcome,status,line,column,rule,host

# Every run is dated 2024-03-09 16:00 UTC, so that its outputs come out the same each time.
report() { run_orvik "$case_dir" SOURCE_DATE_EPOCH=1710000000 -- "$ORVIK_REPORT_BIN" "$@"; }

# The key of the --anonymise cases, and the pseudonyms it gives, by login and uid (computed apart from
# orvik-report, by openssl's HMAC-SHA-256 over the encoding described in report/pseudonym.h).
e2e_key='key of the end-to-end tests, 32b'
p_ann=etudiant-3ab99beb2e7e p_bob=etudiant-6c8c71f10c6c p_cy=etudiant-5956ee747d0b p_dan=etudiant-59ce6301191f
p_eve=etudiant-e754901ea4af p_alice4711=etudiant-5cc07f6fb1ed p_bob5822=etudiant-d868e347aa8d
p_Alice5822=etudiant-aa3aea8a5d72 p_cy6933=etudiant-e777d69979a5
u2001=uid-940f21e9d699 u2002=uid-6b1a5dd0ba24 u2004=uid-31225590a98e u2005=uid-4c8440d7afaf u4711=uid-9c94bc7c322d u5822=uid-ed6a0e0b9246
u6933=uid-eade15fde2c2

# make_key [FILE [TEXT]]: a key file, $case_dir/key holding $e2e_key unless told otherwise.
make_key() {
  printf '%s' "${2:-$e2e_key}" >"$case_dir/${1:-key}"
}

# page_table ID PAGE: the table ID of PAGE, from its opening tag to its closing one.
page_table() {
  sed -n "/^<table id=\"$1\">/,/^<\/tbody>/p" "$2" | sed 's/<\/table>.*/<\/table>/'
}

# about_lines FILES ASKED: the summary's first two lines for a run of the logs FILES.
about_lines() {
  lines "Read:      $1; made 2024-03-09 16:00" "Asked:     $2"
}

begin_case 'a known log: the whole summary, exit status 0'
known_log "$case_dir/usage.log"
report usage.log
expect_status 0
expect_text 'summary' "$(about_lines usage.log 'period all, groups all, not anonymised')"$'\n'"$known_summary"$'\n' \
  "$case_dir/out"
expect_text 'standard error' '' "$case_dir/err"
end_case

begin_case 'CSV files: rows in log order, counts per student, exercise and group, what was skipped'
known_log "$case_dir/usage.log"
report --csv csv usage.log
expect_status 0
expect_text 'builds.csv' "$known_builds"$'\r\n' "$case_dir/csv/builds.csv"
# Every build is an attempt, its outcome from its status; no fault line, so nothing refused.
capture expected printf '%s\r\n' "$attempts_header" \
  '513680000,2024-03-04T09:10:00,C,ann,2001,/home/ann/td1,a.adb,100,td1/a.adb,ok,0,,,,' \
  '513683000,2024-03-04T10:00:00,C,bob,2002,/home/bob/td1,a.adb,90,td1/a.adb,failed,1,,,,' \
  '513785000,2024-03-05T14:20:00,C,bob,2002,/home/bob/td1,a.adb,91,td1/a.adb,failed,1,,,,' \
  '513786001,2024-03-05T14:36:41,D,dan,2004,/home/dan/td2,b.adb,51,td2/b.adb,ok,0,,,,' \
  '5,,D,eve,2005,/home/eve/td2,b.adb,52,td2/b.adb,failed,2,,,,'
expect_text 'attempts.csv' "$expected" "$case_dir/csv/attempts.csv"
# bob failed twice in a row, eve once: neither is stuck by the default three.
capture expected printf '%s\r\n' \
  'login,builds,successes,failures,unknown,success_rate,uid,group,exercises,failures_in_a_row,stuck_exercise,first_date,last_date,faults,attempts,refused,errors,repeated_error_density' \
  'ann,1,1,0,0,100.0,2001,C,1,0,,2024-03-04,2024-03-04,0,1,0,0,0.00' \
  'bob,2,0,2,0,0.0,2002,C,1,2,,2024-03-04,2024-03-05,0,2,0,0,0.00' \
  'dan,1,1,0,0,100.0,2004,D,1,0,,2024-03-05,2024-03-05,0,1,0,0,0.00' \
  'eve,1,0,1,0,0.0,2005,D,1,1,,,,0,1,0,0,0.00'
expect_text 'students.csv' "$expected" "$case_dir/csv/students.csv"
# td1/a.adb first: 2 of its 3 attempts not OK, against 1 of 2; one student each reached OK, at
# the first attempt; bob's and eve's episodes stay open.
capture expected printf '%s\r\n' "$exercises_header" \
  'td1/a.adb,3,1,2,0,33.3,2,0,0,0,0,0,0,0,0,0,,,1,3,0,1,1,0,,0' \
  'td2/b.adb,2,1,1,0,50.0,2,0,0,0,0,0,0,0,0,0,,,1,2,0,1,1,0,,0'
expect_text 'exercises.csv' "$expected" "$case_dir/csv/exercises.csv"
capture expected printf '%s\r\n' 'group,builds,successes,failures,unknown,success_rate,students,attempts,refused' \
  'C,3,1,2,0,33.3,2,3,0' 'D,2,1,1,0,50.0,2,2,0'
expect_text 'groups.csv' "$expected" "$case_dir/csv/groups.csv"
capture expected printf '%s\r\n' 'host,builds,successes,failures,unknown,success_rate,attempts,refused' \
  ',5,2,3,0,40.0,5,0'
expect_text 'hosts.csv' "$expected" "$case_dir/csv/hosts.csv"
capture expected printf '%s\r\n' 'login,group,exercise,reached_ok,attempts,failed,refused,first,last' \
  'ann,C,td1/a.adb,1,1,0,0,2024-03-04--09:10:00,2024-03-04--09:10:00' \
  'bob,C,td1/a.adb,0,2,2,0,2024-03-04--10:00:00,2024-03-05--14:20:00' \
  'dan,D,td2/b.adb,1,1,0,0,2024-03-05--14:36:41,2024-03-05--14:36:41' 'eve,D,td2/b.adb,0,1,1,0,,'
expect_text 'progress.csv' "$expected" "$case_dir/csv/progress.csv"
capture expected printf '%s\r\n' 'login,group,host,exercise,since,minutes,attempts,last'
expect_text 'stuck.csv' "$expected" "$case_dir/csv/stuck.csv"
capture expected printf '%s\r\n' 'kind,count' 'refusal,1' 'orphan outcome,1' 'unrecognised,1' 'other program,0' \
  'fragment,1' 'orphan error,0' 'duplicate,0' '"left out by --since, --until or --group",0'
expect_text 'skipped.csv' "$expected" "$case_dir/csv/skipped.csv"
# Two failures in a row make bob stuck when two are enough: since his first failure, 1716 minutes
# (103001 s) before dan's success, the last within the day before it. eve's one failure is not.
report --csv csv --stuck-attempts 2 usage.log
expect_status 0
capture expected printf '%s\r\n' 'login,group,host,exercise,since,minutes,attempts,last' \
  'bob,C,,td1/a.adb,2024-03-04--10:00:00,1716,2,1'
expect_text 'stuck.csv with --stuck-attempts 2' "$expected" "$case_dir/csv/stuck.csv"
grep -q '^bob,2,0,2,0,0.0,2002,C,1,2,td1/a.adb,' "$case_dir/csv/students.csv" ||
  fail "bob's stuck exercise: $(grep '^bob' "$case_dir/csv/students.csv")"
capture expected lines 'Stuck: 2+ failed or refused in a row, last within 1440 min of 2024-03-05--14:36:41' \
  'attempts minutes  login (uid), group, exercise: last, machine' '       2    1716  bob (2002), C, td1/a.adb: 1'
sed -n '/^Stuck: /,/^Group /p' "$case_dir/out" | sed '$d' >"$case_dir/stuck"
expect_text 'the stuck students in the summary' "$expected" "$case_dir/stuck"
end_case

begin_case 'files of a central syslog host, in both formats, read with a plain log'
# The known log's first three lines as lab-pc-1 sent them, in rsyslog's traditional format with
# lines of other programs between them; the next three from lab-pc-2 in the high-precision format,
# the empty record of a torn send among them; the rest a plain log.
known_log "$case_dir/all"
{
  printf 'Mar  4 09:10:01 lab-pc-1 orvik[301]: %s\n' "$(sed -n 1p "$case_dir/all")"
  printf 'Mar  4 09:10:02 lab-pc-1 CRON[77]: (root) CMD (command -v debian-sa1 > /dev/null)\n'
  sed -n 2,3p "$case_dir/all" | sed 's/^/Mar  4 10:00:01 lab-pc-1 orvik[302]: /'
  printf 'Mar  5 14:20:02 lab-pc-1 systemd[1]: Started session 4 of user ann.\n'
} >"$case_dir/central.log"
{
  sed -n 4,5p "$case_dir/all" | sed 's/^/2024-03-05T14:36:42.000412+01:00 lab-pc-2 orvik[4011]: /'
  printf '2024-03-05T14:36:43.1+01:00 lab-pc-2 orvik[4012]: \n'
  sed -n 6p "$case_dir/all" | sed 's/^/2024-03-05T14:37:00.5+01:00 lab-pc-2 orvik[4013]: /'
} | gzip -9n >"$case_dir/central-precise.log.gz"
tail -n +7 "$case_dir/all" >"$case_dir/usage.log"
report --csv csv --html page.html central.log central-precise.log.gz usage.log
expect_status 0
capture expected printf '%s\r\n' 'time_offset,date,group,login,uid,directory,source,size,actors,status,host' \
  '513680000,2024-03-04T09:10:00,C,ann,2001,/home/ann/td1,a.adb,100,ecran,0,lab-pc-1' \
  '513683000,2024-03-04T10:00:00,C,bob,2002,/home/bob/td1,a.adb,90,ecran tarvo,1,lab-pc-1' \
  '513785000,2024-03-05T14:20:00,C,bob,2002,/home/bob/td1,a.adb,91,ecran tarvo,1,lab-pc-1' \
  '513786001,2024-03-05T14:36:41,D,dan,2004,/home/dan/td2,b.adb,51,tarvo,0,lab-pc-2' \
  '5,,D,eve,2005,/home/eve/td2,b.adb,52,,2,'
expect_text 'builds.csv' "$expected" "$case_dir/csv/builds.csv"
capture expected printf '%s\r\n' 'host,builds,successes,failures,unknown,success_rate,attempts,refused' \
  'lab-pc-1,3,1,2,0,33.3,3,0' ',1,0,1,0,0.0,1,0' 'lab-pc-2,1,1,0,0,100.0,1,0'
expect_text 'hosts.csv' "$expected" "$case_dir/csv/hosts.csv"
cut -d, -f15 "$case_dir/csv/attempts.csv" | tr -d '\r' >"$case_dir/attempt-hosts"
capture expected lines host lab-pc-1 lab-pc-1 lab-pc-1 lab-pc-2 ''
expect_text 'hosts in attempts.csv' "$expected" "$case_dir/attempt-hosts"
capture expected printf '%s\r\n' 'kind,count' 'refusal,1' 'orphan outcome,1' 'unrecognised,2' 'other program,2' \
  'fragment,1' 'orphan error,0' 'duplicate,0' '"left out by --since, --until or --group",0'
expect_text 'skipped.csv' "$expected" "$case_dir/csv/skipped.csv"
capture expected lines 'Lab machine      attempts      OK  failed refused unknown  success' \
  'lab-pc-1                3       1       2       0       0   33.3 %' \
  '(plain log)             1       0       1       0       0    0.0 %' \
  'lab-pc-2                1       1       0       0       0  100.0 %'
sed -n '/^Lab machine/,/^Exercises, /p' "$case_dir/out" | sed '$d' >"$case_dir/machines"
expect_text 'lab machines in the summary' "$expected" "$case_dir/machines"
capture expected lines 'Skipped:   1 refusal, 1 orphan outcome, 2 unrecognised, 2 other program, 1 fragment, 0 orphan error,' \
  '           0 duplicate; 0 entries left out by --since, --until or --group'
tail -n 2 "$case_dir/out" >"$case_dir/skipped"
expect_text 'the skipped lines' "$expected" "$case_dir/skipped"
grep -qF '<title>lab-pc-1: 2 attempts failed</title>' "$case_dir/page.html" || fail 'no bar of lab-pc-1 in the page'
end_case

begin_case 'a record the central host received twice counts once; a plain log is read as it is'
# lab-pc-1 sent ann's build again after a restart, and bob's after two other records, in rsyslog's
# traditional format, then in the high-precision format. What differs from a record in its host,
# process ID, stamp or text is another record, counted; so is every repeated line of a plain log.
known_log "$case_dir/all"
ann=$(sed -n 1p "$case_dir/all") bob=$(sed -n 2p "$case_dir/all")
{
  printf 'Mar  4 09:10:01 lab-pc-1 orvik[301]: %s\n' "$ann" "$bob"
  printf '%s\n' 'Mar  4 09:10:02 lab-pc-1 CRON[77]: (root) CMD (true)' 'Mar  4 09:10:02 lab-pc-1 CRON[77]: (root) CMD (true)'
  printf 'Mar  4 09:10:01 lab-pc-1 orvik[301]: %s\n' "$ann" "$bob"
  printf 'Mar  4 09:10:01 lab-pc-2 orvik[301]: %s\n' "$ann"
  printf 'Mar  4 09:10:01 lab-pc-1 orvik[302]: %s\n' "$ann"
  printf 'Mar  4 09:10:03 lab-pc-1 orvik[301]: %s\n' "$ann"
  printf '2024-03-04T09:10:01.000001+01:00 lab-pc-3 orvik[9]: %s\n' "$ann" "$ann" "$ann"
  printf '2024-03-04T09:10:01.000002+01:00 lab-pc-3 orvik[9]: %s\n' "$ann"
} >"$case_dir/central.log"
printf '%s\n' "$ann" "$ann" >"$case_dir/usage.log"
report --csv csv central.log usage.log
expect_status 0
grep -qx $'duplicate,4\r' "$case_dir/csv/skipped.csv" || fail "duplicates: $(cat "$case_dir/csv/skipped.csv")"
grep -qx $'other program,2\r' "$case_dir/csv/skipped.csv" || fail "repeated lines of other programs: $(cat "$case_dir/csv/skipped.csv")"
# ann: lab-pc-1 three times (pid 301 at :01 and :03, pid 302), lab-pc-2, lab-pc-3 twice, plain log twice.
[ "$(grep -c ',ann,' "$case_dir/csv/builds.csv")" = 8 ] || fail "ann's builds: $(grep ',ann,' "$case_dir/csv/builds.csv")"
[ "$(grep -c ',bob,' "$case_dir/csv/builds.csv")" = 1 ] || fail "bob's builds: $(grep ',bob,' "$case_dir/csv/builds.csv")"
grep -q ' 4 duplicate;' "$case_dir/out" || fail "the summary's duplicates: $(tail -n 2 "$case_dir/out")"
end_case

# faults_logs: a plain log and a central host's file with fault lines and builds of three students
# over two days; bob's fault line, in the second file, comes before his success in time.
faults_logs() {
  lines '513680000#2024-03-04--09:10:00#C#ann#2001# regle 2 /home/ann/td1/a.adb (100 bytes) 5:4' \
    '513680060#2024-03-04--09:11:00#C#ann#2001# compile /home/ann/td1/a.adb (101 bytes) ecran ..   *ERREUR* 1' \
    '513680300#2024-03-04--09:15:00#C#ann#2001# compile /home/ann/td1/a.adb (102 bytes) ecran ..   *OK*' \
    '513680700#2024-03-04--09:21:40#C#bob#2002# compile /home/bob/td1/a.adb (90 bytes) ecran ..   *OK*' \
    '513680800#2024-03-04--09:23:20#D#cy#2003# regle 2 /home/cy/td2/b.adb (50 bytes) 12:7' \
    '513770000#2024-03-05--10:10:00#C#ann#2001# compile /home/ann/td1/a.adb (103 bytes) ecran ..   *ERREUR* 1' \
    '513770090#2024-03-05--10:11:30#C#ann#2001# compile /home/ann/td1/a.adb (103 bytes) ecran ..   *OK*' \
    >"$case_dir/usage.log"
  lines 'Mar  4 09:18:21 lab-pc-3 orvik[77]: 513680100#2024-03-04--09:11:40#C#bob#2002# regle 7 /home/bob/td1/a.adb (-1 bytes) 1:1' \
    'Mar  5 10:12:00 lab-pc-3 orvik[78]: 513770100#2024-03-05--10:11:40#D#cy#2003# regle 5 /home/cy/td2/b.adb (51 bytes) 1:20' \
    >"$case_dir/central.log"
}

begin_case 'fault lines and time to fix: faults.csv, the rules broken most, episodes per exercise'
faults_logs
report --csv csv --html page.html usage.log central.log
expect_status 0
capture expected printf '%s\r\n' 'time_offset,date,group,login,uid,directory,source,size,line,column,rule,host' \
  '513680000,2024-03-04T09:10:00,C,ann,2001,/home/ann/td1,a.adb,100,5,4,2,' \
  '513680800,2024-03-04T09:23:20,D,cy,2003,/home/cy/td2,b.adb,50,12,7,2,' \
  '513680100,2024-03-04T09:11:40,C,bob,2002,/home/bob/td1,a.adb,-1,1,1,7,lab-pc-3' \
  '513770100,2024-03-05T10:11:40,D,cy,2003,/home/cy/td2,b.adb,51,1,20,5,lab-pc-3'
expect_text 'faults.csv' "$expected" "$case_dir/csv/faults.csv"
# td1/a.adb: 3 OK of 7 attempts with a known outcome (2 failed builds, 2 fault lines); episodes of
# ann 300 s (a fault, a failed build, a success), bob 600 s, ann 90 s the next day; ann reached OK
# at her third attempt, bob at his second. td2/b.adb is cy's two fault lines: a single student's
# two tries, a stray exercise, none of them OK, its episode open.
capture expected printf '%s\r\n' "$exercises_header" \
  'td1/a.adb,5,3,2,0,42.9,2,2,0,1,0,0,0,0,1,3,300,600,0,7,2,2,2,0,,0' \
  'td2/b.adb,0,0,0,0,0.0,1,2,0,1,0,0,1,0,0,0,,,1,2,2,0,,1,,0'
expect_text 'exercises.csv' "$expected" "$case_dir/csv/exercises.csv"
capture expected lines 'Attempts:  9: 3 OK, 2 failed, 4 refused, 0 unknown; success 33.3 % of known outcomes' \
  'Students:  3   groups: 2   exercises: 1, and 1 stray'
sed -n '/^Attempts: /,/^Students: /p' "$case_dir/out" >"$case_dir/headline"
expect_text 'the headline' "$expected" "$case_dir/headline"
capture expected lines 'Exercises, by share of attempts not OK' \
  ' success attempts  failed refused students reached fix (median)  exercise' \
  '  42.9 %        7       2       2        2       2   5 min 00 s  td1/a.adb' \
  'Other: 1 stray exercise, 2 attempts, not ranked (exercises.csv)' \
  'Rules broken: 4 refused attempts; by rule (fault lines, students): 2: 2 (2), 5: 1 (1), 7: 1 (1)'
sed -n '/^Exercises, /,/^Rules broken: /p' "$case_dir/out" >"$case_dir/sections"
expect_text 'exercises and rules in the summary' "$expected" "$case_dir/sections"
# The time to fix, the rules and the exercises' fault lines by rule, on the page.
capture expected lines '<table id="fix"><thead><tr><th>exercise</th><th>median</th><th>90th percentile</th><th>episodes closed</th><th>still open</th></tr></thead><tbody>' \
  '<tr><td class="text">td1/a.adb</td><td>5 min 00 s</td><td>10 min 00 s</td><td>3</td><td>0</td></tr>' \
  '</tbody></table>'
page_table fix "$case_dir/page.html" >"$case_dir/fix"
expect_text 'time to fix on the page' "$expected" "$case_dir/fix"
capture expected lines '<table id="rules"><thead><tr><th>rule</th><th>fault lines</th><th>students</th></tr></thead><tbody>' \
  '<tr><td class="text">2 : variables du programme principal avant un sous-programme</td><td>2</td><td>2</td></tr>' \
  '<tr><td class="text">5 : procedure principale avec des parametres</td><td>1</td><td>1</td></tr>' \
  '<tr><td class="text">7 : nom de l&#39;acteur Tarvo mal ecrit</td><td>1</td><td>1</td></tr>' \
  '</tbody></table>'
page_table rules "$case_dir/page.html" >"$case_dir/rules"
expect_text 'rules on the page' "$expected" "$case_dir/rules"
capture expected lines '<table id="exercise-rules"><thead><tr><th>exercise</th><th>fault lines</th><th>1</th><th>2</th><th>3</th><th>4</th><th>5</th><th>6</th><th>7</th></tr></thead><tbody>' \
  '<tr><td class="text">td1/a.adb</td><td>2</td><td>0</td><td>1</td><td>0</td><td>0</td><td>0</td><td>0</td><td>1</td></tr>' \
  '<tr><td class="text">td2/b.adb</td><td>2</td><td>0</td><td>1</td><td>0</td><td>0</td><td>1</td><td>0</td><td>0</td></tr>' \
  '</tbody></table>'
page_table exercise-rules "$case_dir/page.html" >"$case_dir/exercise-rules"
expect_text 'exercises by rule on the page' "$expected" "$case_dir/exercise-rules"
# With --since, episodes are made of the entries kept: ann's of the second day alone. ann and cy
# are the class then, each the single student of an exercise tried once or twice: both stray.
report --csv csv --since 2024-03-05 usage.log central.log
expect_status 0
capture expected printf '%s\r\n' "$exercises_header" \
  'td1/a.adb,2,1,1,0,50.0,1,0,0,0,0,0,0,0,0,1,90,90,0,2,0,1,2,1,,0' \
  'td2/b.adb,0,0,0,0,0.0,1,1,0,0,0,0,1,0,0,0,,,1,1,1,0,,1,,0'
expect_text 'exercises.csv from 2024-03-05' "$expected" "$case_dir/csv/exercises.csv"
capture expected lines 'Skipped:   refusal not counted with a date or group filter, 0 orphan outcome, 0 unrecognised,' \
  '           0 other program, 0 fragment, 0 orphan error, 0 duplicate;' '           6 entries left out by --since, --until or --group'
tail -n 3 "$case_dir/out" >"$case_dir/skipped"
expect_text 'the skipped lines from 2024-03-05' "$expected" "$case_dir/skipped"
# Fault lines are left out by the dates and the groups as builds are: in faults.csv and the tally.
capture expected printf '%s\r\n' 'time_offset,date,group,login,uid,directory,source,size,line,column,rule,host' \
  '513770100,2024-03-05T10:11:40,D,cy,2003,/home/cy/td2,b.adb,51,1,20,5,lab-pc-3'
expect_text 'faults.csv from 2024-03-05' "$expected" "$case_dir/csv/faults.csv"
grep -qx 'Rules broken: 1 refused attempt; by rule (fault lines, students): 5: 1 (1)' "$case_dir/out" ||
  fail "rules from 2024-03-05: $(grep '^Rules' "$case_dir/out")"
report --csv csv --group c usage.log central.log
expect_status 0
capture expected printf '%s\r\n' 'time_offset,date,group,login,uid,directory,source,size,line,column,rule,host' \
  '513680000,2024-03-04T09:10:00,C,ann,2001,/home/ann/td1,a.adb,100,5,4,2,' \
  '513680100,2024-03-04T09:11:40,C,bob,2002,/home/bob/td1,a.adb,-1,1,1,7,lab-pc-3'
expect_text 'faults.csv of group C' "$expected" "$case_dir/csv/faults.csv"
grep -qx 'Rules broken: 2 refused attempts; by rule (fault lines, students): 2: 1 (1), 7: 1 (1)' "$case_dir/out" ||
  fail "rules of group C: $(grep '^Rules' "$case_dir/out")"
# Files named in the other order: the same episodes.
report --csv csv central.log usage.log
grep -q '^td1/a.adb,5,3,2,0,42.9,2,2,0,1,0,0,0,0,1,3,300,600,0,7,2,2,2,0' "$case_dir/csv/exercises.csv" ||
  fail "files in the other order: $(sed -n 2p "$case_dir/csv/exercises.csv")"
end_case

# attempts_log FILE: four students in two groups on one morning, every fifth minute. Group A's two
# builds succeed, but its students wrote four fault lines: hana's last three attempts at
# tp2/somme.adb were refused. Group B has no fault line and fails more builds. ivo tried
# ada/jeu.adb twice, and nobody else did.
attempts_log() {
  lines '513680000#2024-03-06--09:00:00#A#gil#3001# regle 2 /home/gil/tp1/carre.adb (120 bytes) 4:1' \
    '513680120#2024-03-06--09:02:00#A#gil#3001# compile /home/gil/tp1/carre.adb (121 bytes) ecran ..   *OK*' \
    '513680300#2024-03-06--09:05:00#B#ivo#3003# compile /home/ivo/tp1/carre.adb (98 bytes) ecran ..   *ERREUR* 1' \
    '513680600#2024-03-06--09:10:00#A#hana#3002# compile /home/hana/tp1/carre.adb (130 bytes) ecran ..   *OK*' \
    '513680900#2024-03-06--09:15:00#B#ivo#3003# compile /home/ivo/tp1/carre.adb (99 bytes) ecran ..   *OK*' \
    '513681200#2024-03-06--09:20:00#A#hana#3002# regle 6 /home/hana/tp2/somme.adb (80 bytes) 12:5' \
    '513681500#2024-03-06--09:25:00#B#jo#3004# compile /home/jo/tp1/carre.adb (101 bytes) ecran ..   *ERREUR* 1' \
    '513681800#2024-03-06--09:30:00#A#hana#3002# regle 6 /home/hana/tp2/somme.adb (81 bytes) 12:5' \
    '513682100#2024-03-06--09:35:00#B#jo#3004# compile /home/jo/tp1/carre.adb (102 bytes) ecran ..   *OK*' \
    '513682400#2024-03-06--09:40:00#B#ivo#3003# compile /home/ivo/ada/jeu.adb (40 bytes) ecran ..   *ERREUR* 1' \
    '513682700#2024-03-06--09:45:00#A#hana#3002# regle 2 /home/hana/tp2/somme.adb (82 bytes) 3:4' \
    '513683000#2024-03-06--09:50:00#B#ivo#3003# compile /home/ivo/ada/jeu.adb (41 bytes) ecran ..   *OK*' \
    '513683300#2024-03-06--09:55:00#B#jo#3004# compile /home/jo/tp2/somme.adb (60 bytes) ecran ..   *OK*' >"$1"
}

# The attempts of attempts_log, worked out by hand:
#
#   group  student  tp1/carre.adb             tp2/somme.adb             ada/jeu.adb
#   A      gil      refused, ok
#   A      hana     ok                        refused, refused, refused
#   B      ivo      failed, ok                                          failed, ok
#   B      jo       failed, ok                ok
#
#   by         attempts  OK  failed  refused  success over builds  success over attempts
#   all              13   6       3        4  6 of 9                6 of 13 = 46.2 %
#   group A           6   2       0        4  2 of 2 = 100 %        2 of 6  = 33.3 %
#   group B           7   4       3        0  4 of 7 = 57.1 %       4 of 7  = 57.1 %
#   tp2/somme.adb     4   1       0        3                        1 of 4  = 25.0 %
#   tp1/carre.adb     7   4       2        1                        4 of 7  = 57.1 %
#   ada/jeu.adb       2   1       1        0                        1 of 2  = 50.0 %, stray
#
# ada/jeu.adb is a single student's two tries: stray, though its share not OK (50 %) falls between
# the two others'. tp2/somme.adb has 2 students of 4, not under 5 %: not stray. tp1/carre.adb's
# episodes: gil 120 s, ivo 600 s, jo 600 s (median 600 s); its students reached OK at their 2nd,
# 2nd, 1st and 2nd attempts (median 2). Now is jo's success at 09:55; hana's three refusals in a
# row began at 09:20, 35 minutes before, and the last of them is 10 minutes old.
# errors_log: compiler-error lines before failed builds, as orvik writes them with compiler-error
# logging on. ann fails three times on one kind of error, then builds (300 s); bob's directory
# holds " erreur " and his first error's file holds ":1:2 3 ", so the file runs to that first
# position; then four orphans: a line whose record names cy before bob's build, a line of cy's td2
# before his td1 build, a line before a success, and a line at the end of the log.
errors_log() {
  lines '513680000#2024-03-04--09:10:00#C#ann#2001# erreur /home/ann/td1/a.adb (100 bytes) a.adb:5:29 2 "Compteur" is undefined (more references follow)' \
    '513680000#2024-03-04--09:10:00#C#ann#2001# compile /home/ann/td1/a.adb (100 bytes) ecran ..   *ERREUR* 1' \
    '513680060#2024-03-04--09:11:00#C#ann#2001# erreur /home/ann/td1/a.adb (101 bytes) a.adb:07:009 1 "I" is undefined' \
    '513680060#2024-03-04--09:11:00#C#ann#2001# compile /home/ann/td1/a.adb (101 bytes) ecran ..   *ERREUR* 1' \
    '513680120#2024-03-04--09:12:00#C#ann#2001# erreur /home/ann/td1/a.adb (102 bytes) a.adb:7:9 1 "I" is undefined' \
    '513680120#2024-03-04--09:12:00#C#ann#2001# compile /home/ann/td1/a.adb (102 bytes) ecran ..   *ERREUR* 1' \
    '513680200#2024-03-04--09:13:20#D#bob#2002# erreur /home/bob/x erreur y/td1/a.adb (90 bytes) a:1:2 3 b.adb:3:4 1 missing ";"' \
    '513680200#2024-03-04--09:13:20#D#bob#2002# compile /home/bob/x erreur y/td1/a.adb (90 bytes)  ..   *ERREUR* 1' \
    '513680260#2024-03-04--09:14:20#D#bob#2002# erreur /home/bob/x erreur y/td1/a.adb (91 bytes) a.adb:3:4 1 missing ";"' \
    '513680260#2024-03-04--09:14:20#D#bob#2002# compile /home/bob/x erreur y/td1/a.adb (91 bytes)  ..   *ERREUR* 1' \
    '513680300#2024-03-04--09:15:00#C#ann#2001# compile /home/ann/td1/a.adb (103 bytes) ecran ..   *OK*' \
    '513680400#2024-03-04--09:16:40#D#bob#2002# compile /home/bob/x erreur y/td1/a.adb (92 bytes)  ..   *OK*' \
    '513680500#2024-03-04--09:18:20#D#cy#2003# erreur /home/bob/x erreur y/td1/a.adb (93 bytes) a.adb:1:1 1 "Oops" is undefined' \
    '513680500#2024-03-04--09:18:20#D#bob#2002# compile /home/bob/x erreur y/td1/a.adb (93 bytes)  ..   *ERREUR* 1' \
    '513680600#2024-03-04--09:20:00#D#cy#2003# erreur /home/cy/td2/b.adb (50 bytes) b.adb:2:1 1 missing "then"' \
    '513680600#2024-03-04--09:20:00#D#cy#2003# compile /home/cy/td1/a.adb (50 bytes)  ..   *ERREUR* 1' \
    '513680650#2024-03-04--09:20:50#D#cy#2003# erreur /home/cy/td1/a.adb (52 bytes) a.adb:1:1 1 missing "then"' \
    '513680650#2024-03-04--09:20:50#D#cy#2003# compile /home/cy/td1/a.adb (52 bytes)  ..   *OK*' \
    '513680700#2024-03-04--09:21:40#D#cy#2003# erreur /home/cy/td1/a.adb (51 bytes) a.adb:1:1 1 missing "then"' >"$1"
}
errors_header=time_offset,date,group,login,uid,directory,source,size,file,line,column,count,message,kind,host

begin_case 'compiler-error lines: errors.csv, the errors hit most, repeated errors, orphans'
errors_log "$case_dir/usage.log"
report --csv csv --html page.html usage.log
expect_status 0
# Five lines read with their builds; line, column and count as numbers.
capture expected printf '%s\r\n' "$errors_header" \
  '513680000,2024-03-04T09:10:00,C,ann,2001,/home/ann/td1,a.adb,100,a.adb,5,29,2,"""Compteur"" is undefined (more references follow)","""_"" is undefined",' \
  '513680060,2024-03-04T09:11:00,C,ann,2001,/home/ann/td1,a.adb,101,a.adb,7,9,1,"""I"" is undefined","""_"" is undefined",' \
  '513680120,2024-03-04T09:12:00,C,ann,2001,/home/ann/td1,a.adb,102,a.adb,7,9,1,"""I"" is undefined","""_"" is undefined",' \
  '513680200,2024-03-04T09:13:20,D,bob,2002,/home/bob/x erreur y/td1,a.adb,90,a,1,2,3,"b.adb:3:4 1 missing "";""","b.adb:N:N N missing "";""",' \
  '513680260,2024-03-04T09:14:20,D,bob,2002,/home/bob/x erreur y/td1,a.adb,91,a.adb,3,4,1,"missing "";""","missing "";""",'
expect_text 'errors.csv' "$expected" "$case_dir/csv/errors.csv"
# Seven failed builds: ann's three, bob's three, cy's one. ann's episode opened by "_" is undefined
# closed after 300 s, bob's opened by the kind of his first error after 200 s. ann repeated one kind
# twice in a string of three: r = 2, 2 * 2 / 3 = 1.33; bob's two kinds differ: 0.
capture expected lines 'Errors: 5 compiler-error lines of 7 failed attempts, 3 kinds' \
  ' lines    share students fix (median)  kind' \
  '     3   42.9 %        1   5 min 00 s  "_" is undefined' \
  '     1   14.3 %        1   3 min 20 s  b.adb:N:N N missing ";"' \
  '     1   14.3 %        1            -  missing ";"' \
  'Repeated errors: students by repeated error density (Becker), highest first' \
  ' density  errors  login (uid), group: most repeated kind' \
  '    1.33       3  ann (2001), C: "_" is undefined' \
  'Skipped:   0 refusal, 0 orphan outcome, 0 unrecognised, 0 other program, 0 fragment, 4 orphan error,' \
  '           0 duplicate; 0 entries left out by --since, --until or --group'
sed -n '/^Errors:/,$p' "$case_dir/out" >"$case_dir/errors"
expect_text 'the errors in the summary' "$expected" "$case_dir/errors"
capture expected printf '%s\r\n' \
  'login,builds,successes,failures,unknown,success_rate,uid,group,exercises,failures_in_a_row,stuck_exercise,first_date,last_date,faults,attempts,refused,errors,repeated_error_density' \
  'ann,4,1,3,0,25.0,2001,C,1,0,,2024-03-04,2024-03-04,0,4,0,3,1.33' \
  'bob,4,1,3,0,25.0,2002,D,1,1,,2024-03-04,2024-03-04,0,4,0,2,0.00' \
  'cy,2,1,1,0,50.0,2003,D,1,0,,2024-03-04,2024-03-04,0,2,0,0,0.00'
expect_text 'students.csv' "$expected" "$case_dir/csv/students.csv"
capture expected printf '%s\r\n' "$exercises_header" \
  'td1/a.adb,10,3,7,0,30.0,3,0,0,0,0,0,0,0,0,3,200,300,1,10,0,3,3,0,"""_"" is undefined",3'
expect_text 'exercises.csv' "$expected" "$case_dir/csv/exercises.csv"
capture expected printf '%s\r\n' 'kind,count' 'refusal,0' 'orphan outcome,0' 'unrecognised,0' 'other program,0' \
  'fragment,0' 'orphan error,4' 'duplicate,0' '"left out by --since, --until or --group",0'
expect_text 'skipped.csv' "$expected" "$case_dir/csv/skipped.csv"
# The page: a chart of the kinds and a table with an example message of each, escaped.
grep -qF '<figure class="chart" id="chart-error-kinds">' "$case_dir/page.html" || fail 'no chart of the kinds'
grep -qF '<title>&quot;_&quot; is undefined: 3</title>' "$case_dir/page.html" || fail 'no bar of "_" is undefined'
grep -qF '<td class="text">&quot;Compteur&quot; is undefined (more references follow)</td></tr>' "$case_dir/page.html" ||
  fail 'no example message of "_" is undefined'
grep -qF '<tr><td class="text">ann (2001)</td><td class="text">C</td><td>1.33</td><td>3</td><td>2</td>' \
  "$case_dir/page.html" || fail "ann's repeated errors are not on the page"
# Without error lines before them, the same builds read as they did: the counts of attempts are
# the same, no kind, no orphan.
grep -v '# erreur ' "$case_dir/usage.log" >"$case_dir/plain.log"
report --csv plain plain.log
expect_status 0
cmp -s "$case_dir/csv/builds.csv" "$case_dir/plain/builds.csv" || fail 'builds.csv differs without the error lines'
cmp -s "$case_dir/csv/attempts.csv" "$case_dir/plain/attempts.csv" || fail 'attempts.csv differs without the error lines'
expect_text 'errors.csv without error lines' "$errors_header"$'\r\n' "$case_dir/plain/errors.csv"
grep -q '^ann,4,1,3,0,25.0,2001,C,1,0,,2024-03-04,2024-03-04,0,4,0,0,0.00' "$case_dir/plain/students.csv" ||
  fail "students.csv without error lines: $(sed -n 2p "$case_dir/plain/students.csv")"
! grep -q '^Errors:\|^Repeated errors' "$case_dir/out" || fail 'the summary lists errors of a log without any'
grep -q '0 fragment, 0 orphan error,' "$case_dir/out" || fail "orphans without error lines: $(grep -A1 '^Skipped' "$case_dir/out")"
# A period that leaves every entry out leaves their error lines out too, orphans included.
report --csv since --since 2024-03-05 usage.log
expect_status 0
expect_text 'errors.csv from 2024-03-05' "$errors_header"$'\r\n' "$case_dir/since/errors.csv"
grep -q '^orphan error,0' "$case_dir/since/skipped.csv" || fail "orphans from 2024-03-05: $(cat "$case_dir/since/skipped.csv")"
end_case

begin_case 'compiler-error lines through syslog: each read with the next entry of its host, hosts interleaved'
# pc1's and pc2's lines come in between each other and another program's; ann's second error line
# comes from pc1 but her build from pc2, so it is an orphan, as is pc1's line left at the end of
# its file. The plain log read after has a line and its build of its own.
{
  printf 'Mar  4 09:10:01 pc1 orvik[11]: %s\n' '513680000#2024-03-04--09:10:00#C#ann#2001# erreur /home/ann/td1/a.adb (100 bytes) a.adb:5:29 1 "X" is undefined'
  printf 'Mar  4 09:10:01 pc2 orvik[12]: %s\n' '513680001#2024-03-04--09:10:01#D#bob#2002# erreur /home/bob/td1/a.adb (90 bytes) a.adb:3:1 1 missing ";"'
  printf 'Mar  4 09:10:01 pc3 CRON[13]: (root) CMD (true)\n'
  printf 'Mar  4 09:10:02 pc2 orvik[12]: %s\n' '513680001#2024-03-04--09:10:01#D#bob#2002# compile /home/bob/td1/a.adb (90 bytes)  ..   *ERREUR* 1'
  printf 'Mar  4 09:10:02 pc1 orvik[11]: %s\n' '513680000#2024-03-04--09:10:00#C#ann#2001# compile /home/ann/td1/a.adb (100 bytes) ecran ..   *ERREUR* 1'
  printf 'Mar  4 09:11:01 pc1 orvik[14]: %s\n' '513680060#2024-03-04--09:11:00#C#ann#2001# erreur /home/ann/td1/a.adb (101 bytes) a.adb:5:29 1 "Y" is undefined'
  printf 'Mar  4 09:11:01 pc2 orvik[15]: %s\n' '513680060#2024-03-04--09:11:00#C#ann#2001# compile /home/ann/td1/a.adb (101 bytes) ecran ..   *ERREUR* 1'
  printf 'Mar  4 09:12:01 pc1 orvik[16]: %s\n' '513680120#2024-03-04--09:12:00#C#ann#2001# erreur /home/ann/td1/a.adb (102 bytes) a.adb:5:29 1 "Z" is undefined'
} >"$case_dir/central.log"
lines '513680200#2024-03-04--09:13:20#C#cy#2003# erreur /home/cy/td2/b.adb (50 bytes) b.adb:12:3 1 "Y" is undefined' \
  '513680200#2024-03-04--09:13:20#C#cy#2003# compile /home/cy/td2/b.adb (50 bytes)  ..   *ERREUR* 1' >"$case_dir/usage.log"
report --csv csv central.log usage.log
expect_status 0
capture expected printf '%s\r\n' "$errors_header" \
  '513680001,2024-03-04T09:10:01,D,bob,2002,/home/bob/td1,a.adb,90,a.adb,3,1,1,"missing "";""","missing "";""",pc2' \
  '513680000,2024-03-04T09:10:00,C,ann,2001,/home/ann/td1,a.adb,100,a.adb,5,29,1,"""X"" is undefined","""_"" is undefined",pc1' \
  '513680200,2024-03-04T09:13:20,C,cy,2003,/home/cy/td2,b.adb,50,b.adb,12,3,1,"""Y"" is undefined","""_"" is undefined",'
expect_text 'errors.csv' "$expected" "$case_dir/csv/errors.csv"
capture expected printf '%s\r\n' 'kind,count' 'refusal,0' 'orphan outcome,0' 'unrecognised,0' 'other program,1' \
  'fragment,0' 'orphan error,2' 'duplicate,0' '"left out by --since, --until or --group",0'
expect_text 'skipped.csv' "$expected" "$case_dir/csv/skipped.csv"
grep -q '^     2   50.0 %        2            -  "_" is undefined$' "$case_dir/out" ||
  fail "the kinds in the summary: $(sed -n '/^Errors:/,/^Skipped/p' "$case_dir/out")"
end_case

begin_case '--anonymise: compiler errors written as their kinds, without login or uid'
errors_log "$case_dir/usage.log"
# Names outside quotes, where a kind keeps them: the login, the uid, the home.
lines '513680800#2024-03-04--09:23:20#C#ann#2001# erreur /home/ann/td1/a.adb (104 bytes) /home/ann/td1/ann_tp.adb:1:1 1 file ann_tp.adb of 2001 not found' \
  '513680800#2024-03-04--09:23:20#C#ann#2001# compile /home/ann/td1/a.adb (104 bytes)  ..   *ERREUR* 1' >>"$case_dir/usage.log"
make_key
report --anonymise --anonymise-key key --csv csv --html page.html usage.log
expect_status 0
for name in ann bob cy 2001 2002 2003 Compteur home; do
  for f in "$case_dir"/out "$case_dir"/csv/*.csv "$case_dir"/page.html; do
    ! grep -qw -- "$name" "$f" || fail "$name is in $f: $(grep -w -- "$name" "$f" | head -n 2)"
  done
done
capture expected printf '%s\r\n' "$errors_header" \
  "513680000,2024-03-04T09:10:00,C,$p_ann,$u2001,td1,a.adb,100,a.adb,5,29,2,\"\"\"_\"\" is undefined\",\"\"\"_\"\" is undefined\"," \
  "513680060,2024-03-04T09:11:00,C,$p_ann,$u2001,td1,a.adb,101,a.adb,7,9,1,\"\"\"_\"\" is undefined\",\"\"\"_\"\" is undefined\","
head -n 3 "$case_dir/csv/errors.csv" >"$case_dir/head"
expect_text 'first rows of errors.csv' "$expected" "$case_dir/head"
capture expected printf '%s\r\n' \
  "513680800,2024-03-04T09:23:20,C,$p_ann,$u2001,td1,a.adb,104,${p_ann}_tp.adb,1,1,1,file ${p_ann}_tp.adb of N not found,file ${p_ann}_tp.adb of N not found,"
tail -n 1 "$case_dir/csv/errors.csv" >"$case_dir/tail"
expect_text 'the error naming its student' "$expected" "$case_dir/tail"
end_case

begin_case 'attempts: fault lines are refused attempts in every figure, stray exercises apart, stuck students'
attempts_log "$case_dir/usage.log"
report --csv csv --html page.html usage.log
expect_status 0
capture expected about_lines usage.log 'period all, groups all, not anonymised'
capture summary lines \
  'Period:    2024-03-06 to 2024-03-06 (1 day with attempts, 0 attempts without a date)' \
  'Attempts:  13: 6 OK, 3 failed, 4 refused, 0 unknown; success 46.2 % of known outcomes' \
  'Students:  4   groups: 2   exercises: 2, and 1 stray' \
  'Stuck: 3+ failed or refused in a row, last within 1440 min of 2024-03-06--09:55:00' \
  'attempts minutes  login (uid), group, exercise: last, machine' \
  '       3      35  hana (3002), A, tp2/somme.adb: regle 2' \
  'Group      attempts      OK  failed refused unknown students  success' \
  'B                 7       4       3       0       0        2   57.1 %' \
  'A                 6       2       0       4       0        2   33.3 %' \
  'Exercises, by share of attempts not OK' \
  ' success attempts  failed refused students reached fix (median)  exercise' \
  '  25.0 %        4       0       3        2       1            -  tp2/somme.adb' \
  '  57.1 %        7       2       1        4       4  10 min 00 s  tp1/carre.adb' \
  'Other: 1 stray exercise, 2 attempts, not ranked (exercises.csv)' \
  'Rules broken: 4 refused attempts; by rule (fault lines, students): 2: 2 (2), 6: 2 (1)' \
  'Skipped:   0 refusal, 0 orphan outcome, 0 unrecognised, 0 other program, 0 fragment, 0 orphan error,' \
  '           0 duplicate; 0 entries left out by --since, --until or --group'
expect_text 'summary' "$expected$summary" "$case_dir/out"
expect_text 'standard error' '' "$case_dir/err"
# A fault line is a refused attempt: its line, column and rule, no status.
capture expected printf '%s\r\n' "$attempts_header" \
  '513680000,2024-03-06T09:00:00,A,gil,3001,/home/gil/tp1,carre.adb,120,tp1/carre.adb,refused,,4,1,2,' \
  '513680120,2024-03-06T09:02:00,A,gil,3001,/home/gil/tp1,carre.adb,121,tp1/carre.adb,ok,0,,,,' \
  '513680300,2024-03-06T09:05:00,B,ivo,3003,/home/ivo/tp1,carre.adb,98,tp1/carre.adb,failed,1,,,,' \
  '513680600,2024-03-06T09:10:00,A,hana,3002,/home/hana/tp1,carre.adb,130,tp1/carre.adb,ok,0,,,,' \
  '513680900,2024-03-06T09:15:00,B,ivo,3003,/home/ivo/tp1,carre.adb,99,tp1/carre.adb,ok,0,,,,' \
  '513681200,2024-03-06T09:20:00,A,hana,3002,/home/hana/tp2,somme.adb,80,tp2/somme.adb,refused,,12,5,6,' \
  '513681500,2024-03-06T09:25:00,B,jo,3004,/home/jo/tp1,carre.adb,101,tp1/carre.adb,failed,1,,,,' \
  '513681800,2024-03-06T09:30:00,A,hana,3002,/home/hana/tp2,somme.adb,81,tp2/somme.adb,refused,,12,5,6,' \
  '513682100,2024-03-06T09:35:00,B,jo,3004,/home/jo/tp1,carre.adb,102,tp1/carre.adb,ok,0,,,,' \
  '513682400,2024-03-06T09:40:00,B,ivo,3003,/home/ivo/ada,jeu.adb,40,ada/jeu.adb,failed,1,,,,' \
  '513682700,2024-03-06T09:45:00,A,hana,3002,/home/hana/tp2,somme.adb,82,tp2/somme.adb,refused,,3,4,2,' \
  '513683000,2024-03-06T09:50:00,B,ivo,3003,/home/ivo/ada,jeu.adb,41,ada/jeu.adb,ok,0,,,,' \
  '513683300,2024-03-06T09:55:00,B,jo,3004,/home/jo/tp2,somme.adb,60,tp2/somme.adb,ok,0,,,,'
expect_text 'attempts.csv' "$expected" "$case_dir/csv/attempts.csv"
# The old columns count builds; the success rate is over attempts; attempts and refused at the end.
capture expected printf '%s\r\n' 'group,builds,successes,failures,unknown,success_rate,students,attempts,refused' \
  'B,7,4,3,0,57.1,2,7,0' 'A,2,2,0,0,33.3,2,6,4'
expect_text 'groups.csv' "$expected" "$case_dir/csv/groups.csv"
capture expected printf '%s\r\n' "$exercises_header" \
  'tp2/somme.adb,1,1,0,0,25.0,2,3,0,1,0,0,0,2,0,0,,,1,4,3,1,1,0,,0' \
  'tp1/carre.adb,6,4,2,0,57.1,4,1,0,1,0,0,0,0,0,3,600,600,0,7,1,4,2,0,,0' \
  'ada/jeu.adb,2,1,1,0,50.0,1,0,0,0,0,0,0,0,0,1,600,600,0,2,0,1,2,1,,0'
expect_text 'exercises.csv' "$expected" "$case_dir/csv/exercises.csv"
capture expected printf '%s\r\n' 'login,group,host,exercise,since,minutes,attempts,last' \
  'hana,A,,tp2/somme.adb,2024-03-06--09:20:00,35,3,regle 2'
expect_text 'stuck.csv' "$expected" "$case_dir/csv/stuck.csv"
# The page ranks the course's two exercises and puts ada/jeu.adb under "other".
capture expected lines '<table id="exercises"><thead><tr><th>exercise</th><th>attempts</th><th>OK</th><th>failed</th><th>refused</th><th>unknown</th><th>success</th><th>students</th><th>reached OK</th><th>attempts to first OK (median)</th><th>time to fix (median)</th></tr></thead><tbody>' \
  '<tr><td class="text">tp2/somme.adb</td><td>4</td><td>1</td><td>0</td><td>3</td><td>0</td><td>25.0 %</td><td>2</td><td>1</td><td>1</td><td>-</td></tr>' \
  '<tr><td class="text">tp1/carre.adb</td><td>7</td><td>4</td><td>2</td><td>1</td><td>0</td><td>57.1 %</td><td>4</td><td>4</td><td>2</td><td>10 min 00 s</td></tr>' \
  '</tbody></table>'
page_table exercises "$case_dir/page.html" >"$case_dir/exercises"
expect_text 'exercises on the page' "$expected" "$case_dir/exercises"
capture expected lines '<table id="stray"><thead><tr><th>exercise</th><th>attempts</th><th>students</th><th>OK</th><th>failed</th><th>refused</th></tr></thead><tbody>' \
  '<tr><td class="text">other (1 exercise)</td><td>2</td><td class="text"></td><td>1</td><td>1</td><td>0</td></tr>' \
  '<tr><td class="text">ada/jeu.adb</td><td>2</td><td>1</td><td>1</td><td>1</td><td>0</td></tr>' \
  '</tbody></table>'
page_table stray "$case_dir/page.html" >"$case_dir/stray"
expect_text 'stray exercises on the page' "$expected" "$case_dir/stray"
grep -o '<figure class="chart" id="chart-exercises">.*</svg>' "$case_dir/page.html" >"$case_dir/chart"
grep -qF '<title>tp2/somme.adb: 75 % refused</title>' "$case_dir/chart" || fail 'no bar of tp2/somme.adb in the chart'
! grep -q 'jeu' "$case_dir/chart" || fail "ada/jeu.adb is in the exercises' chart"
grep -qF '<title>A: 33.3 %</title>' "$case_dir/page.html" || fail "no bar of group A's success over attempts"
end_case

begin_case 'several logs in the order named: gzip, standard input, plain'
known_log "$case_dir/all"
head -n 3 "$case_dir/all" | gzip -9n >"$case_dir/usage.log.2.gz"
sed -n 4,5p "$case_dir/all" >"$case_dir/stdin"
tail -n +6 "$case_dir/all" >"$case_dir/usage.log"
(cd "$case_dir" && env -i PATH="$e2e_path" SOURCE_DATE_EPOCH=1710000000 "$ORVIK_REPORT_BIN" --csv csv usage.log.2.gz - \
  usage.log <stdin >out 2>err)
status=$?
expect_status 0
capture expected about_lines 'usage.log.2.gz, standard input, usage.log' 'period all, groups all, not anonymised'
expect_text 'summary' "$expected$known_summary"$'\n' "$case_dir/out"
expect_text 'builds.csv' "$known_builds"$'\r\n' "$case_dir/csv/builds.csv"
end_case

begin_case '--since and --until bound the local date, inclusive; undated entries are left out'
known_log "$case_dir/usage.log"
report --csv csv --since 2024-03-05 --until=2024-03-05 usage.log
expect_status 0
capture expected eval 'printf "%s\r\n" "$known_builds" | sed -n "1p;4,5p"'
expect_text 'builds.csv' "$expected" "$case_dir/csv/builds.csv"
# A refusal has no date and no group: it is not counted when either filter is given.
capture expected lines 'Skipped:   refusal not counted with a date or group filter, 1 orphan outcome, 1 unrecognised,' \
  '           0 other program, 1 fragment, 0 orphan error, 0 duplicate;' '           3 entries left out by --since, --until or --group'
tail -n 3 "$case_dir/out" >"$case_dir/skipped"
expect_text 'the skipped lines' "$expected" "$case_dir/skipped"
capture expected printf '%s\r\n' 'kind,count' 'refusal,not counted with a date or group filter' 'orphan outcome,1' \
  'unrecognised,1' 'other program,0' 'fragment,1' 'orphan error,0' 'duplicate,0' '"left out by --since, --until or --group",3'
expect_text 'skipped.csv' "$expected" "$case_dir/csv/skipped.csv"
report --csv csv --until 2024-03-04 usage.log
capture expected eval 'printf "%s\r\n" "$known_builds" | sed -n "1,3p"'
expect_text 'builds.csv up to the first day' "$expected" "$case_dir/csv/builds.csv"
report --csv csv --group d usage.log
capture expected eval 'printf "%s\r\n" "$known_builds" | sed -n "1p;5,6p"'
expect_text 'builds.csv of group D' "$expected" "$case_dir/csv/builds.csv"
grep -q '^Skipped:   refusal not counted with a date or group filter, 1 orphan outcome, ' "$case_dir/out" ||
  fail "skipped with --group: $(tail -n 1 "$case_dir/out")"
grep -q '^refusal,not counted with a date or group filter' "$case_dir/csv/skipped.csv" ||
  fail "skipped.csv with --group: $(sed -n 2p "$case_dir/csv/skipped.csv")"
end_case

begin_case 'the summary and the page say what they show: no option'
known_log "$case_dir/usage.log"
report --html page.html usage.log
expect_status 0
head -n 3 "$case_dir/out" >"$case_dir/about"
capture expected about_lines usage.log 'period all, groups all, not anonymised'
expect_text 'the top of the summary' \
  "$expected"'Period:    2024-03-04 to 2024-03-05 (2 days with attempts, 1 attempt without a date)'$'\n' "$case_dir/about"
sed -n '/^<h1>/,/^<\/dl>/p' "$case_dir/page.html" >"$case_dir/about"
capture expected lines '<h1>Builds with orvik</h1>' '<dl class="about">' '<dt>logs read</dt><dd>usage.log</dd>' \
  '<dt>period asked</dt><dd>all</dd>' '<dt>period found</dt><dd>2024-03-04 to 2024-03-05</dd>' \
  '<dt>groups kept</dt><dd>all</dd>' '<dt>anonymised</dt><dd>no</dd>' \
  '<dt>made</dt><dd>2024-03-09 16:00 (local time)</dd>' '</dl>'
expect_text 'the page under its title' "$expected" "$case_dir/about"
end_case

begin_case 'the summary and the page say what they show: dates, groups, anonymised, local time'
known_log "$case_dir/usage.log"
cp "$case_dir/usage.log" "$case_dir/<b>.log"
make_key
run_orvik "$case_dir" SOURCE_DATE_EPOCH=1710000000 TZ=CET-1 -- "$ORVIK_REPORT_BIN" --since 2024-03-05 \
  --until 2024-03-05 --group d --group C --anonymise --anonymise-key key --html page.html usage.log '<b>.log'
expect_status 0
head -n 3 "$case_dir/out" >"$case_dir/about"
capture expected lines 'Read:      usage.log, <b>.log; made 2024-03-09 17:00' \
  'Asked:     period 2024-03-05 to 2024-03-05, groups d, C, anonymised' \
  'Period:    2024-03-05 to 2024-03-05 (1 day with attempts, 0 attempts without a date)'
expect_text 'the top of the summary' "$expected" "$case_dir/about"
sed -n '/^<h1>/,/^<\/dl>/p' "$case_dir/page.html" >"$case_dir/about"
capture expected lines '<h1>Builds with orvik</h1>' '<dl class="about">' \
  '<dt>logs read</dt><dd>usage.log, &lt;b&gt;.log</dd>' '<dt>period asked</dt><dd>2024-03-05 to 2024-03-05</dd>' \
  '<dt>period found</dt><dd>2024-03-05 to 2024-03-05</dd>' '<dt>groups kept</dt><dd>d, C</dd>' \
  '<dt>anonymised</dt><dd>yes (--anonymise)</dd>' '<dt>made</dt><dd>2024-03-09 17:00 (local time)</dd>' '</dl>'
expect_text 'the page under its title' "$expected" "$case_dir/about"
grep -q '<tr><td class="text">refusal</td><td class="text">not counted with a date or group filter</td></tr>' \
  "$case_dir/page.html" || fail "the refusals on the page: $(grep -o '<tr><td class="text">refusal</td>.*' "$case_dir/page.html")"
run_orvik "$case_dir" SOURCE_DATE_EPOCH=1710000000 -- "$ORVIK_REPORT_BIN" --since 2024-03-05 usage.log
grep -qx 'Asked:     period from 2024-03-05, groups all, not anonymised' "$case_dir/out" ||
  fail "since alone: $(sed -n 2p "$case_dir/out")"
run_orvik "$case_dir" SOURCE_DATE_EPOCH=1710000000 -- "$ORVIK_REPORT_BIN" --until 2024-03-04 usage.log
grep -qx 'Asked:     period to 2024-03-04, groups all, not anonymised' "$case_dir/out" ||
  fail "until alone: $(sed -n 2p "$case_dir/out")"
end_case

begin_case '--group that names no group of the logs read: status 2, the groups listed, nothing written'
known_log "$case_dir/usage.log"
mkdir "$case_dir/csv"
printf 'old builds\n' >"$case_dir/csv/builds.csv"
printf 'old page\n' >"$case_dir/page.html"
report --csv csv --html page.html --group d --group Z usage.log
expect_status 2
expect_text 'standard output' '' "$case_dir/out"
# No temporary file is left beside the old one.
ls -A "$case_dir/csv" >"$case_dir/listed"
expect_text 'the CSV directory' $'builds.csv\n' "$case_dir/listed"
expect_text 'standard error' $'orvik-report: --group Z matches no group of the logs read (groups: C, D)\n' "$case_dir/err"
expect_text 'builds.csv' $'old builds\n' "$case_dir/csv/builds.csv"
expect_text 'page.html' $'old page\n' "$case_dir/page.html"
make_key
report --csv fresh --anonymise --anonymise-key key --group c --group E usage.log
expect_status 2
expect_text 'standard error' $'orvik-report: --group E matches no group of the logs read (groups: C, D)\n' "$case_dir/err"
[ ! -e "$case_dir/fresh" ] || fail "fresh was created: $(ls -A "$case_dir/fresh")"
# Group D is in the logs read, though the dates leave all its entries out.
report --until 2024-03-04 --group d usage.log
expect_status 0
grep -qx 'Attempts:  0: 0 OK, 0 failed, 0 refused, 0 unknown; success - of known outcomes' "$case_dir/out" ||
  fail "attempts: $(grep '^Attempts' "$case_dir/out")"
end_case

begin_case '--anonymise: no login and no uid in any output'
known_log "$case_dir/usage.log"
make_key
report --anonymise --anonymise-key key --csv csv --html page.html usage.log
expect_status 0
for name in ann bob cy dan eve 2001 2002 2003 2004 2005; do
  for f in "$case_dir"/out "$case_dir"/csv/*.csv "$case_dir"/page.html; do
    ! grep -qw -- "$name" "$f" || fail "$name is in $f: $(grep -- "$name" "$f" | head -n 2)"
  done
done
capture expected printf '%s\r\n' 'time_offset,date,group,login,uid,directory,source,size,actors,status,host' \
  "513680000,2024-03-04T09:10:00,C,$p_ann,$u2001,td1,a.adb,100,ecran,0," \
  "513683000,2024-03-04T10:00:00,C,$p_bob,$u2002,td1,a.adb,90,ecran tarvo,1,"
head -n 3 "$case_dir/csv/builds.csv" >"$case_dir/head"
expect_text 'first rows of builds.csv' "$expected" "$case_dir/head"
# bob, stuck when two failures in a row are enough, by his pseudonym.
report --anonymise --anonymise-key key --csv csv --stuck-attempts 2 usage.log
expect_status 0
grep -qx "       2    1716  $p_bob ($u2002), C, td1/a.adb: 1" "$case_dir/out" ||
  fail "the stuck student is not bob's pseudonym: $(sed -n '/^Stuck: /,/^Group /p' "$case_dir/out")"
grep -qx "$p_bob,C,,td1/a.adb,2024-03-04--10:00:00,1716,2,1"$'\r' "$case_dir/csv/stuck.csv" ||
  fail "stuck.csv: $(cat "$case_dir/csv/stuck.csv")"
for f in "$case_dir"/out "$case_dir"/csv/*.csv; do
  ! grep -qw -- 'bob\|2002' "$f" || fail "bob is in $f: $(grep -w -- 'bob\|2002' "$f" | head -n 2)"
done
faults_logs
report --anonymise --anonymise-key key --csv csv --html page.html usage.log central.log
expect_status 0
for name in ann bob cy 2001 2002 2003; do
  for f in out csv/faults.csv csv/builds.csv page.html; do
    ! grep -qw -- "$name" "$case_dir/$f" || fail "$name is in $f: $(grep -- "$name" "$case_dir/$f" | head -n 2)"
  done
done
grep -qF "513680100,2024-03-04T09:11:40,C,$p_bob,$u2002,td1,a.adb,-1,1,1,7,lab-pc-3" \
  "$case_dir/csv/faults.csv" || fail "bob's fault line: $(sed -n 4p "$case_dir/csv/faults.csv")"
end_case

begin_case '--anonymise: no login or uid anywhere, whatever its case and inside longer words'
# Alice (another login than alice) uses bob's uid once, and alice's login stands in her paths, her sources, bob's path and a lab
# machine's name; cy's login is short, a whole word only ("cycle" stays).
lines '513680000#2024-03-04--09:10:00#C#alice#4711# compile /home/alice2/td1/tp_alice.adb (100 bytes) ecran ..   *OK*' \
  '513680100#2024-03-04--09:11:00#C#alice#4711# compile /home/ALICE/alice_td3/alice.adb (100 bytes) ecran ..   *ERREUR* 1' \
  '513680200#2024-03-04--09:12:00#C#bob#5822# compile /home/bob/copie_de_alice/alice/cycle.adb (90 bytes) tarvo ..   *ERREUR* 1' \
  'Mar  4 09:13:01 pc-alice orvik[7]: 513680300#2024-03-04--09:13:00#D#Alice#5822# compile /home/Alice.Martin/4711/b.adb (51 bytes)  ..   *OK*' \
  '513680400#2024-03-04--09:14:00#D#cy#6933# regle 2 /home/6933/cy/cy_td3.adb (52 bytes) 3:1' \
  '513680500#2024-03-04--09:15:00#D#cy#6933# compile /home/cy/td3/cy.adb (53 bytes)  ..   *ERREUR* 2' >"$case_dir/usage.log"
make_key
report --anonymise --anonymise-key key --csv csv --html page.html usage.log
expect_status 0
# Names of 4 bytes or more anywhere, shorter ones as words ("cy" stands in "Content-Security-Policy").
for name in alice 4711 5822 6933 bob cy; do
  whole=
  [ "${#name}" -ge 4 ] || whole=-w
  for f in "$case_dir"/out "$case_dir"/csv/*.csv "$case_dir"/page.html; do
    ! grep -qi $whole -- "$name" "$f" || fail "$name is in $f: $(grep -i $whole -- "$name" "$f" | head -n 2)"
  done
done
[ "$(ls "$case_dir/csv" | wc -l)" -eq 12 ] || fail "CSV files: $(ls "$case_dir/csv")"
# A login in a text becomes the pseudonym of the first student seen with it, letter case ignored
# (alice with 4711); a uid, its own.
capture expected printf '%s\r\n' 'time_offset,date,group,login,uid,directory,source,size,actors,status,host' \
  "513680000,2024-03-04T09:10:00,C,$p_alice4711,$u4711,td1,tp_$p_alice4711.adb,100,ecran,0," \
  "513680100,2024-03-04T09:11:00,C,$p_alice4711,$u4711,${p_alice4711}_td3,$p_alice4711.adb,100,ecran,1," \
  "513680200,2024-03-04T09:12:00,C,$p_bob5822,$u5822,$p_alice4711,cycle.adb,90,tarvo,1," \
  "513680300,2024-03-04T09:13:00,D,$p_Alice5822,$u5822,$u4711,b.adb,51,,0,pc-$p_alice4711" \
  "513680500,2024-03-04T09:15:00,D,$p_cy6933,$u6933,td3,$p_cy6933.adb,53,,2,"
expect_text 'builds.csv' "$expected" "$case_dir/csv/builds.csv"
# The two rows of uid 5822 show it as one uid.
capture expected printf '%s\r\n' 'login,uid,attempts,first,last' \
  "$p_Alice5822,$u5822,1,2024-03-04--09:13:00,2024-03-04--09:13:00" \
  "$p_bob5822,$u5822,1,2024-03-04--09:12:00,2024-03-04--09:12:00"
expect_text 'identities.csv' "$expected" "$case_dir/csv/identities.csv"
grep -qF "<td class=\"text\">${p_alice4711}_td3/$p_alice4711.adb</td>" "$case_dir/page.html" ||
  fail 'the exercise is not cleaned on the page'
# The same log with CR LF line ends: both readings learn and clean the same names.
sed 's/$/\r/' "$case_dir/usage.log" >"$case_dir/crlf.log"
report --anonymise --anonymise-key key --csv csv-crlf --html page-crlf.html crlf.log
expect_status 0
for name in alice 4711 5822 6933 bob cy; do
  whole=
  [ "${#name}" -ge 4 ] || whole=-w
  for f in "$case_dir"/out "$case_dir"/csv-crlf/*.csv "$case_dir"/page-crlf.html; do
    ! grep -qi $whole -- "$name" "$f" || fail "CR LF: $name is in $f: $(grep -i $whole -- "$name" "$f" | head -n 2)"
  done
done
cmp -s "$case_dir/csv/builds.csv" "$case_dir/csv-crlf/builds.csv" || fail 'CR LF: builds.csv differs from that of LF lines'
# Standard input cannot be read twice.
report --anonymise --anonymise-key key -
expect_status 2
expect_text 'standard error' $'orvik-report: --anonymise reads each log twice, which standard input cannot be (orvik-report --help lists the options)\n' "$case_dir/err"
end_case

begin_case '--anonymise: the same pseudonyms whatever the filters under one key, others under another'
# The known log, and later entries: of bob in group D whose source names ann, who built in group C
# only and before 2024-03-05, and of a student who sets USER to bob's pseudonym, as seen in a report
# shared before.
known_log "$case_dir/usage.log"
lines "513870000#2024-03-06--14:00:00#D#bob#2002# compile /home/bob/td2/copie_ann.adb (50 bytes)  ..   *OK*" \
  "513870100#2024-03-06--14:01:40#D#$p_bob#2009# compile /home/m/td2/b.adb (50 bytes)  ..   *OK*" >>"$case_dir/usage.log"
make_key
make_key other-key 'another key of 32 bytes, for ssh'
cp "$case_dir/key" "$case_dir/key-copy"  # the same key on another host
report --anonymise --anonymise-key key --csv all usage.log
expect_status 0
report --anonymise --anonymise-key=key-copy --since 2024-03-05 --csv since usage.log
expect_status 0
report --anonymise --anonymise-key key --group d --csv group-d usage.log
expect_status 0
report --anonymise --anonymise-key other-key --csv other usage.log
expect_status 0
# time_offset login uid directory source, sorted by time_offset.
shown() { tail -n +2 "$case_dir/$1/builds.csv" | tr -d '\r' | cut -d, -f1,4-7 | LC_ALL=C sort; }
all=$(shown all)
capture expected lines "5,$p_eve,$u2005,td2,b.adb" "513680000,$p_ann,$u2001,td1,a.adb" \
  "513683000,$p_bob,$u2002,td1,a.adb" "513785000,$p_bob,$u2002,td1,a.adb" "513786001,$p_dan,$u2004,td2,b.adb" \
  "513870000,$p_bob,$u2002,td2,copie_$p_ann.adb"
# The student who took bob's pseudonym for a login is a student of her own.
row=$(grep '^513870100,' <<<"$all")
[[ $row == 513870100,etudiant-[0-9a-f]*,uid-*,td2,b.adb && $row != *",$p_bob,"* ]] ||
  fail "the student named after bob's pseudonym: $row"
grep -v '^513870100,' <<<"$all" >"$case_dir/rows"
expect_text 'the rows of all entries' "$expected" "$case_dir/rows"
for filtered in since group-d; do
  rows=$(shown "$filtered")
  [ -n "$rows" ] || fail "no row with $filtered"
  while IFS= read -r row; do
    grep -qxF -- "$row" <<<"$all" || fail "$filtered: [$row] is not as in the report of all entries"
  done <<<"$rows"
done
rows=$(shown other)
[ "$(wc -l <<<"$rows")" -eq 7 ] || fail "other key: $rows"
while IFS=, read -r offset login uid rest; do
  [[ $login =~ ^etudiant-[0-9a-f]{12}$ && $uid =~ ^uid-[0-9a-f]{12}$ ]] || fail "other key: [$login] [$uid]"
  grep -qF -- "$login" <<<"$all" && fail "other key: $login is also a pseudonym under the first key"
  grep -qF -- "$uid" <<<"$all" && fail "other key: $uid is also a pseudonym under the first key"
done <<<"$rows"
end_case

begin_case '--anonymise: a key missing, too short, too long or no file: status 2, the file named, nothing written'
known_log "$case_dir/usage.log"
make_key short 'fifteen bytes !'
make_key sixteen 'sixteen bytes !!'
head -c 4097 /dev/zero >"$case_dir/long"
mkdir "$case_dir/dir"
make_key=" make a key of random bytes with 'head -c 32 /dev/urandom > FILE; chmod 640 FILE'"
while IFS='|' read -r key problem; do
  report --anonymise --anonymise-key "$key" --csv csv --html page.html usage.log
  expect_status 2
  expect_text "standard error, key $key" "orvik-report: --anonymise-key: $key: $problem;$make_key"$'\n' "$case_dir/err"
  expect_text "standard output, key $key" '' "$case_dir/out"
  [ ! -e "$case_dir/csv" ] && [ ! -e "$case_dir/page.html" ] || fail "key $key: an output was written"
done <<'KEYS'
short|15 bytes, fewer than the 16 a key needs
long|longer than 4096 bytes
dir|not a regular file
missing|No such file or directory
KEYS
report --anonymise --anonymise-key sixteen usage.log
expect_status 0
report --anonymise-key sixteen usage.log
expect_status 2
expect_text 'standard error' $'orvik-report: --anonymise-key needs --anonymise (orvik-report --help lists the options)\n' \
  "$case_dir/err"
end_case

begin_case 'identities: logins with several uids and uids with several logins, as logged'
lines '513680000#2024-03-04--09:10:00#C#ann#2001# compile /home/ann/td1/a.adb (100 bytes) ecran ..   *OK*' \
  '513680100#2024-03-05--09:11:00#C#ann#2002# compile /home/ann/td1/a.adb (100 bytes) ecran ..   *OK*' \
  '513680200#2024-03-06--09:12:00#C#bob#2002# compile /home/bob/td1/a.adb (100 bytes) ecran ..   *OK*' \
  '513680300#2024-03-07--09:13:00#C#cy#2003# compile /home/cy/td1/a.adb (100 bytes) ecran ..   *OK*' >"$case_dir/usage.log"
report --csv csv --html page.html usage.log
expect_status 0
capture expected printf '%s\r\n' 'login,uid,attempts,first,last' \
  'ann,2001,1,2024-03-04--09:10:00,2024-03-04--09:10:00' 'ann,2002,1,2024-03-05--09:11:00,2024-03-05--09:11:00' \
  'bob,2002,1,2024-03-06--09:12:00,2024-03-06--09:12:00'
expect_text 'identities.csv' "$expected" "$case_dir/csv/identities.csv"
# The summary says how many there are on one line; the page lists them.
grep '^Identities' "$case_dir/out" >"$case_dir/identities"
expect_text 'identities in the summary' \
  $'Identities: 3 pairs where a login has several uids or a uid several logins (the page)\n' \
  "$case_dir/identities"
capture expected lines '<table id="identities"><thead><tr><th>login</th><th>uid</th><th>attempts</th><th>first</th><th>last</th></tr></thead><tbody>' \
  '<tr><td class="text">ann</td><td>2001</td><td>1</td><td class="text">2024-03-04--09:10:00</td><td class="text">2024-03-04--09:10:00</td></tr>' \
  '<tr><td class="text">ann</td><td>2002</td><td>1</td><td class="text">2024-03-05--09:11:00</td><td class="text">2024-03-05--09:11:00</td></tr>' \
  '<tr><td class="text">bob</td><td>2002</td><td>1</td><td class="text">2024-03-06--09:12:00</td><td class="text">2024-03-06--09:12:00</td></tr>' \
  '</tbody></table>'
page_table identities "$case_dir/page.html" >"$case_dir/identities-page"
expect_text 'identities on the page' "$expected" "$case_dir/identities-page"
end_case

begin_case 'hostile names: markup and formulas stay text in the page and the CSV'
printf '%s\n' "1#2024-03-04--09:10:00#C#=cmd|' /C calc'!A0#2001# compile /home/x/<script>document.title='owned'<\\/script>,\"q\"/@SUM(1+1).adb (1 bytes) <img/src=x/onerror=alert(1)> ..   *ERREUR* 1" \
  >"$case_dir/usage.log"
report --csv csv --html page.html usage.log
expect_status 0
capture expected printf '%s\r\n' 'time_offset,date,group,login,uid,directory,source,size,actors,status,host' \
  "1,2024-03-04T09:10:00,C,'=cmd|' /C calc'!A0,2001,\"/home/x/<script>document.title='owned'<\\/script>,\"\"q\"\"\",'@SUM(1+1).adb,1,<img/src=x/onerror=alert(1)>,1,"
expect_text 'builds.csv' "$expected" "$case_dir/csv/builds.csv"
! grep -q '<script\|<img' "$case_dir/page.html" || fail "markup from the log in the page: $(grep -o '<script.\{0,40\}\|<img.\{0,40\}' "$case_dir/page.html")"
grep -qF 'script&gt;,&quot;q&quot;/@SUM(1+1).adb' "$case_dir/page.html" || fail 'the exercise is not shown as text'
end_case

begin_case 'wrong arguments and unreadable logs: status 2 and one line naming the problem'
report missing.log
expect_status 2
expect_text 'standard error' $'orvik-report: missing.log: No such file or directory\n' "$case_dir/err"
expect_text 'standard output' '' "$case_dir/out"
mkdir "$case_dir/dir"
seq 1 100000 | gzip | head -c 20000 >"$case_dir/bad.gz"
report bad.gz
expect_status 2
grep -q '^orvik-report: bad.gz: ' "$case_dir/err" && [ "$(wc -l <"$case_dir/err")" -eq 1 ] || fail "bad gzip: $(cat "$case_dir/err")"
report --since yesterday
expect_status 2
expect_text 'standard error' $'orvik-report: --since needs a date YYYY-MM-DD, not \'yesterday\' (orvik-report --help lists the options)\n' "$case_dir/err"
report --bogus
expect_status 2
: >"$case_dir/empty.log"
report --html dir/nothere/p.html empty.log
expect_status 2
grep -q '^orvik-report: dir/nothere/p.html: No such file or directory$' "$case_dir/err" || fail "$(cat "$case_dir/err")"
report --help
expect_status 0
grep -q '^Usage: orvik-report \[options\] \[LOG...\]$' "$case_dir/out" || fail 'no usage line in --help'
report --version
expect_status 0
expect_text 'version' $'orvik-report 0.82-mobile\n' "$case_dir/out"
end_case

finish_tests
