# orvik-report reads back what orvik itself wrote: real runs of the test-site orvik with a stub
# gnatmake (successes, failures, refusals, twenty builds at once) leave a usage log whose every
# build comes back as one row of builds.csv with the right fields, and whose refusals are counted.
# Builds at once may leave an outcome apart from its first half (when orvik writes an entry in two
# writes): such a row has an unknown status and its outcome is counted as an orphan, never guessed.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_REPORT_BIN:?ORVIK_REPORT_BIN must name the orvik-report program}"
use_testsite
uid=$(id -u)
stub_site_script

begin_case 'real runs, sequential and concurrent, read back as rows and counts'
rm -f "$log" "$incident"
# The stub ends with the status written in the source's first comment, after a short pause.
mkdir "$case_dir/bin"
cat >"$case_dir/bin/gnatmake" <<'STUB'
#!/bin/sh
sleep 0.1
exit "$(sed -n 's/^-- status \([0-9]*\)$/\1/p' "$3" | head -n 1)"
STUB
chmod +x "$case_dir/bin/gnatmake"
printf 'x\nc\n' >"$case_home/.xdataz"
dir=$(cd "$case_dir" && pwd -P)
# program DIR NAME STATUS: a program using Ecran whose build ends with STATUS.
program() {
  mkdir -p "$case_dir/$1"
  printf -- '-- status %d\nwith Ecran;\nprocedure P is\nbegin\n   null;\nend P;\n' "$3" >"$case_dir/$1/$2"
}
build() {  # build LOGIN SOURCE
  (cd "$case_dir" && env -i PATH="$case_dir/bin:$e2e_path" HOME="$case_home" USER="$1" ${2:+ORVIK_SOURCE="$2"} \
    "$ORVIK_TESTSITE_BIN") >/dev/null 2>&1
}
program td1 a.adb 0
program "td 2,\"x\"" b.adb 3
build alice td1/a.adb
build alice 'td 2,"x"/b.adb'
build alice ''                  # no ORVIK_SOURCE: three refusal texts
build alice td1/a.txt           # a name without .adb: one
build alice nowhere/a.adb       # a directory that does not exist: one
build bob td1/a.adb
pids=()
for i in $(seq 1 20); do
  program "run$i" p.adb 1
  build "eleve$i" "run$i/p.adb" &
  pids+=($!)
done
wait "${pids[@]}"
run_orvik "$case_dir" -- "$ORVIK_REPORT_BIN" --csv csv "$log"
expect_status 0
size_a=$(stat -c %s "$case_dir/td1/a.adb")
size_b=$(stat -c %s "$case_dir/td 2,\"x\"/b.adb")
size_p=$(stat -c %s "$case_dir/run1/p.adb")
{
  printf 'C,alice,%s,%s/td1,a.adb,%s,ecran,0\n' "$uid" "$dir" "$size_a"
  printf 'C,alice,%s,"%s/td 2,""x""",b.adb,%s,ecran,3\n' "$uid" "$dir" "$size_b"
  printf 'C,bob,%s,%s/td1,a.adb,%s,ecran,0\n' "$uid" "$dir" "$size_a"
  for i in $(seq 1 20); do printf 'C,eleve%d,%s,%s/run%d,p.adb,%s,ecran,1\n' "$i" "$uid" "$dir" "$i" "$size_p"; done
} | sort >"$case_dir/expected-rows"
# Every row: a time offset, an ISO date, then the fields checked against what each run was, and
# no host, as the log is a plain file.
tail -n +2 "$case_dir/csv/builds.csv" | tr -d '\r' >"$case_dir/rows-with-host"
grep -vq ',$' "$case_dir/rows-with-host" && fail "rows with a host: $(grep -v ',$' "$case_dir/rows-with-host" | head -n 3)"
sed 's/,$//' "$case_dir/rows-with-host" >"$case_dir/rows"
grep -Evq '^[0-9]+,[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2},' "$case_dir/rows" &&
  fail "rows without an offset and a date: $(grep -Ev '^[0-9]+,[0-9-]+T' "$case_dir/rows" | head -n 3)"
# A concurrent build whose outcome did not follow its first half reads as unknown.
unknown=$(grep -c ',$' "$case_dir/rows")
cut -d, -f3- "$case_dir/rows" | sed 's/,$/,1/' | sort >"$case_dir/actual-rows"
capture expected cat "$case_dir/expected-rows"
expect_text 'rows of builds.csv' "$expected" "$case_dir/actual-rows"
# The sequential runs come first, in the order they ran.
head -n 3 "$case_dir/rows" | cut -d, -f4 | tr '\n' ' ' >"$case_dir/first"
expect_text 'first logins' 'alice alice bob ' "$case_dir/first"
grep -q ',$' <(head -n 3 "$case_dir/rows") && fail 'a sequential build has no outcome'
capture expected printf '%s\r\n' 'kind,count' 'refusal,5' "orphan outcome,$unknown" 'unrecognised,0' 'other program,0' 'fragment,0' 'orphan error,0' 'duplicate,0' \
  '"left out by --since, --until or --group",0'
expect_text 'skipped.csv' "$expected" "$case_dir/csv/skipped.csv"
# 23 builds and no fault line (a refusal text is no attempt): 23 attempts, none refused.
grep -q "^Attempts:  23: 2 OK, $((21 - unknown)) failed, 0 refused, $unknown unknown; " "$case_dir/out" ||
  fail "attempts: $(grep '^Attempts' "$case_dir/out")"
printf '  %d of 20 concurrent builds had their outcome apart from their first half\n' "$unknown"
end_case

finish_tests
