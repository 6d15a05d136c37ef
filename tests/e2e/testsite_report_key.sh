# orvik-report --anonymise with the site's key, compiled in (the test site's own here): without it
# the report is refused with how to make one; with it, the pseudonyms are those of the same key
# named with --anonymise-key, and --anonymise-key takes the place of the site's.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_TESTSITE_REPORT_BIN:?ORVIK_TESTSITE_REPORT_BIN must name the orvik-report of the test site}"
use_testsite

report() { run_orvik "$case_dir" SOURCE_DATE_EPOCH=1710000000 -- "$ORVIK_TESTSITE_REPORT_BIN" "$@"; }
lines '513680000#2024-03-04--09:10:00#C#ann#2001# compile /home/ann/td1/a.adb (100 bytes) ecran ..   *OK*' \
  '513683000#2024-03-04--10:00:00#C#bob#2002# compile /home/bob/td1/a.adb (90 bytes) ecran ..   *ERREUR* 1' \
  >"$e2e_root/usage.log"

begin_case 'no site key: status 2, and how to make one'
rm -f "$site_key"
report --anonymise --csv csv "$e2e_root/usage.log"
expect_status 2
expect_text 'standard error' "orvik-report: --anonymise needs the site's key: $site_key: No such file or directory; make a key of random bytes with 'head -c 32 /dev/urandom > $site_key; chmod 640 $site_key', or name one with --anonymise-key FILE"$'\n' \
  "$case_dir/err"
[ ! -e "$case_dir/csv" ] || fail 'the CSV directory was made'
# A site key too short is named as well.
printf 'short' >"$site_key"
report --anonymise "$e2e_root/usage.log"
expect_status 2
grep -qF -- "--anonymise needs the site's key: $site_key: 5 bytes, fewer than the 16 a key needs;" "$case_dir/err" ||
  fail "a short site key: $(cat "$case_dir/err")"
# Without --anonymise, no key is needed.
report "$e2e_root/usage.log"
expect_status 0
end_case

begin_case "the site's key gives the pseudonyms of the same key named, --anonymise-key another's"
head -c 32 /dev/urandom >"$site_key"
chmod 640 "$site_key"
cp "$site_key" "$case_dir/copy.key"
head -c 32 /dev/urandom >"$case_dir/other.key"
report --anonymise --csv site "$e2e_root/usage.log"
expect_status 0
report --anonymise --anonymise-key copy.key --csv copy "$e2e_root/usage.log"
expect_status 0
report --anonymise --anonymise-key other.key --csv other "$e2e_root/usage.log"
expect_status 0
cut -d, -f4,5 "$case_dir/site/builds.csv" | tail -n +2 | tr -d '\r' >"$case_dir/site-ids"
cut -d, -f4,5 "$case_dir/copy/builds.csv" | tail -n +2 | tr -d '\r' >"$case_dir/copy-ids"
cut -d, -f4,5 "$case_dir/other/builds.csv" | tail -n +2 | tr -d '\r' >"$case_dir/other-ids"
grep -Eqvx 'etudiant-[0-9a-f]{12},uid-[0-9a-f]{12}' "$case_dir/site-ids" && fail "site key: $(cat "$case_dir/site-ids")"
[ "$(sort -u "$case_dir/site-ids" | wc -l)" -eq 2 ] || fail "two students, two pseudonyms: $(cat "$case_dir/site-ids")"
cmp -s "$case_dir/site-ids" "$case_dir/copy-ids" || fail "the key's copy gives others: $(cat "$case_dir/copy-ids")"
grep -qxFf "$case_dir/site-ids" "$case_dir/other-ids" && fail "another key gives the same: $(cat "$case_dir/other-ids")"
end_case

finish_tests
