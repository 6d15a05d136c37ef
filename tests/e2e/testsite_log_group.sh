# orvik installed set-group-ID to the log's group, as the package installs it, with the usage log
# and the incident file root:<group> 0660: a student's build is logged, yet the same student can
# neither read nor append to either file, and the compiler runs without the group and without a
# descriptor to either file. The log's size check and the incident path work as with open files.
# Append-only files (chattr +a, as the package sets them): no one, root included, can empty,
# overwrite, rename or delete them, orvik still appends, and the package's logrotate stanza,
# run by the real logrotate, rotates them week after week keeping the attribute on each new file.
# Root only (it makes a group and users, and deletes them); skipped otherwise.
source "$(dirname "$0")/lib.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo 'testsite_log_group: skipped, needs root (to make a group, a user and a set-group-ID program)'
  rm -rf "$e2e_root"
  exit 77
fi
use_testsite
stub_site_script
chmod 755 "$e2e_root"  # the student's project lies under it

group=orvik-lgt-$$
student=orvik-stu-$$
teacher=orvik-tch-$$
# lift_append_only: the files the cases made append-only, and logrotate's copies, made deletable.
lift_append_only() {
  local file
  for file in "$log" "$incident" "$log".[0-9]* "$incident".[0-9]*; do
    if [ -f "$file" ] && [ ! -L "$file" ]; then chattr -a "$file" 2>/dev/null; fi
  done
  return 0
}
cleanup() {
  lift_append_only
  rm -f "$log".[0-9]* "$incident".[0-9]*
  userdel "$student" 2>/dev/null
  userdel "$teacher" 2>/dev/null
  groupdel "$group" 2>/dev/null
  restore_testsite
}
trap cleanup EXIT
groupadd "$group" || exit 1
useradd -M -N -d /nonexistent -s /bin/sh "$student" || exit 1
# A teacher who reads the logs: a member of the log's group, who may append to them too.
useradd -M -N -G "$group" -d /nonexistent -s /bin/sh "$teacher" || exit 1
student_uid=$(id -u "$student") student_gid=$(id -g "$student") log_gid=$(getent group "$group" | cut -d: -f3)

# The program as the package installs it, in a directory of the test's own.
install_dir=$(mktemp -d "${TMPDIR:-/tmp}/orvik-log-group.XXXXXX") || exit 1
chmod 755 "$install_dir"
install -o root -g "$group" -m 2755 "$ORVIK_TESTSITE_BIN" "$install_dir/orvik"
trap 'rm -rf "$install_dir"; cleanup' EXIT

# as_student COMMAND...: runs COMMAND as the student, with the student's own groups only.
as_student() {
  setpriv --reuid="$student_uid" --regid="$student_gid" --init-groups -- "$@"
}

# site_files: both files root:<group> 0660, the log holding one line of an earlier build.
site_files() {
  lift_append_only
  rm -rf "$log" "$incident"
  printf 'an earlier entry\n' >"$log"
  : >"$incident"
  chown "root:$group" "$log" "$incident"
  chmod 0660 "$log" "$incident"
}

# student_project: a project directory of the student's, with a stub gnatmake first on PATH that
# writes down who it runs as and what it holds open, then succeeds.
student_project() {
  project=$case_dir/project
  mkdir -p "$project/bin"
  printf 'procedure A is\nbegin\n  null;\nend A;\n' >"$project/a.adb"
  cat >"$project/bin/gnatmake" <<'STUB'
#!/bin/sh
{
  printf 'groups: %s\n' "$(id -G)"
  printf 'environment: TMPDIR=%s LD_LIBRARY_PATH=%s NLSPATH=%s\n' "$TMPDIR" "$LD_LIBRARY_PATH" "$NLSPATH"
  grep '^Gid:' /proc/$$/status
  ls -l /proc/$$/fd/
} >seen
STUB
  chmod 755 "$project/bin/gnatmake"
  chown -R "$student_uid:$student_gid" "$project"
  chmod 755 "$case_dir"
}

# build [COMMAND...]: the student builds a.adb in the project, through COMMAND when given.
build() {
  (cd "$project" && as_student env -i PATH="$project/bin:$e2e_path" HOME="$project" USER="$student" \
    ORVIK_SOURCE=a.adb "$@" "$install_dir/orvik") >"$case_dir/out" 2>"$case_dir/err"
  status=$?
}

begin_case 'the build is logged; the student reads and appends to neither file'
site_files
student_project
build
expect_status 0
expect_text 'standard error' '' "$case_dir/err"
[ "$(head -n 1 "$log")" = 'an earlier entry' ] || fail "the log's first line changed: $(head -n 1 "$log")"
entry=$(tail -n +2 "$log")
size=$(stat -c %s "$project/a.adb")
[[ $entry == [0-9]*"#"*"#Zinconnus#$student#$student_uid# compile $project/a.adb ($size bytes) "*"..   *OK*" ]] ||
  fail "the log does not end with the student's entry: $(cat "$log")"
[ "$(wc -l <"$log")" -eq 2 ] || fail "the log holds other lines: $(cat "$log")"
expect_text 'incident file' '' "$incident"
cp "$log" "$case_dir/log-before"
for file in "$log" "$incident"; do
  as_student cat "$file" >/dev/null 2>&1 && fail "the student reads $file"
  as_student sh -c 'printf "1#forged#A#x#1# compile /x.adb (1 bytes)  ..   *OK*\n" >>"$1"' sh "$file" 2>/dev/null &&
    fail "the student appends to $file"
  as_student sh -c ': >"$1"' sh "$file" 2>/dev/null && fail "the student empties $file"
  as_student rm -f "$file" 2>/dev/null
  [ -e "$file" ] || fail "the student removed $file"
done
cmp -s "$log" "$case_dir/log-before" || fail "the log changed: $(cat "$log")"
expect_text 'incident file' '' "$incident"
[ "$(stat -c '%a %U:%G' "$log" "$incident")" = "660 root:$group"$'\n'"660 root:$group" ] ||
  fail "the files' modes changed: $(stat -c '%a %U:%G %n' "$log" "$incident")"
end_case

begin_case 'the compiler runs without the group and without a descriptor to either file'
site_files
student_project
build
expect_status 0
[ -f "$project/seen" ] || fail 'the stub compiler did not run'
# The student's own groups, as they were, and the group of the log nowhere among them.
expected_groups=$(as_student id -G)
grep -qx "groups: $expected_groups" "$project/seen" || fail "the compiler's groups differ from the student's ($expected_groups): $(cat "$project/seen")"
grep -qxP "Gid:\t$student_gid\t$student_gid\t$student_gid\t$student_gid" "$project/seen" ||
  fail "the compiler's real, effective, saved and file-system group IDs are not all $student_gid: $(grep '^Gid' "$project/seen")"
for id in $(sed -n 's/^groups: //p' "$project/seen"); do
  [ "$id" = "$log_gid" ] && fail "the compiler holds the log's group $log_gid"
done
grep -F -e "$log" -e "$incident" "$project/seen" && fail "the compiler holds a descriptor to a log file"
grep -q ' 2 -> ' "$project/seen" || fail "the stub's descriptors were not listed: $(cat "$project/seen")"
end_case

begin_case "the compiler sees the student's whole environment, the variables a set-group-ID program loses included"
site_files
student_project
build TMPDIR="$project/tmp" LD_LIBRARY_PATH="$project/lib" NLSPATH="$project/nls"
expect_status 0
grep -qxF "environment: TMPDIR=$project/tmp LD_LIBRARY_PATH=$project/lib NLSPATH=$project/nls" "$project/seen" ||
  fail "the compiler's environment lacks the student's variables: $(grep '^environment' "$project/seen")"
end_case

begin_case "orvik itself reads nothing with the group: a group file only the group may read names none"
site_files
student_project
# The shell gives up a set-group-ID group by itself, so the compiler alone cannot show that orvik
# did; the student's group file, read by orvik after the log is open, can.
printf 'first line\nC\n' >"$case_dir/group-only"
chown "root:$group" "$case_dir/group-only"
chmod 0640 "$case_dir/group-only"
ln -s "$case_dir/group-only" "$project/.xdataz"
build
expect_status 0
grep -q "#Zinconnus#$student#$student_uid# compile " "$log" || fail "the group file was read with the group: $(cat "$log")"
end_case

begin_case 'a log that cannot be opened is filed in the incident file opened at start'
site_files
rm -f "$log"  # missing, in a directory the student cannot write to
student_project
build
expect_status 0
[ -e "$log" ] && fail "the log was created: $(stat -c '%a %U:%G' "$log")"
expect_text 'incident file' "Impossible d'ouvrir $log  :  Sys_error(\"$log: Permission denied\")"$'\n' "$incident"
end_case

begin_case "a student's file-size limit: the entry that would pass it is not written, and filed"
site_files
head -c 4096 /dev/zero | tr '\0' x >>"$log"
printf '\n' >>"$log"
cp "$log" "$case_dir/log-before"
student_project
build sh -c 'ulimit -f 4 && exec "$@"' sh
expect_status 0
cmp -s "$log" "$case_dir/log-before" || fail "the log changed: $(tail -n 1 "$log")"
expect_text 'incident file' "Le log dans $log a \\195\\169chou\\195\\169  :  Sys_error(\"$log: File too large\")"$'\n' "$incident"
end_case

begin_case 'without the set-group-ID bit, a student cannot write to the files and files nothing'
site_files
chmod 0755 "$install_dir/orvik"
student_project
build
expect_status 0
[ "$(cat "$log")" = 'an earlier entry' ] || fail "the log changed: $(cat "$log")"
expect_text 'incident file' '' "$incident"
chmod 2755 "$install_dir/orvik"
end_case

# The rest needs a file system that keeps the append-only attribute where the test site lies.
probe=$ORVIK_TESTSITE_DIR/append-only-probe
: >"$probe"
if ! chattr +a "$probe" 2>/dev/null; then
  rm -f "$probe"
  echo "testsite_log_group: append-only cases skipped: the file system of $ORVIK_TESTSITE_DIR has no chattr +a"
  finish_tests
fi
chattr -a "$probe"
rm -f "$probe"

# append_only_files: both site files as the package leaves them: root:<group> 0660, append-only.
append_only_files() {
  site_files
  chattr +a "$log" "$incident" || fail "chattr +a failed"
}

# is_append_only FILE: whether FILE carries the append-only attribute.
is_append_only() {
  [[ $(lsattr "$1" 2>/dev/null | cut -d ' ' -f 1) == *a* ]]
}

# Each row: what is tried, and the command that tries it on the file "$1".
attempts=(
  'empty it' ': >"$1"'
  'overwrite its start' 'printf forged | dd of="$1" conv=notrunc status=none'
  'cut it short' 'truncate -s 3 "$1"'
  'rename it' 'mv "$1" "$1.moved"'
  'delete it' 'rm -f "$1"'
  'link it elsewhere and delete it' 'ln "$1" "$1.linked" && rm -f "$1"'
  'replace it by a copy' 'cp "$1" "$1.copy" && mv -f "$1.copy" "$1"'
  'change its mode' 'chmod 0666 "$1"'
)
# as USER COMMAND...: runs COMMAND as root, as the teacher (a member of the group) or as the student.
as() {
  local user=$1
  shift
  case $user in
    root) "$@" ;;
    *) setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" --init-groups -- "$@" ;;
  esac
}

begin_case 'append-only files: no one, root included, empties, overwrites, renames or deletes them'
append_only_files
printf 'an earlier incident\n' | as root tee -a "$incident" >/dev/null
for file in "$log" "$incident"; do
  cp "$file" "$case_dir/before"
  inode=$(stat -c %i "$file")
  for user in root "$teacher" "$student"; do
    for ((i = 0; i < ${#attempts[@]}; i += 2)); do
      as "$user" sh -c "${attempts[i + 1]}" sh "$file" 2>/dev/null &&
        fail "$user could ${attempts[i]}: $(basename "$file")"
      rm -f "$file.moved" "$file.linked" "$file.copy"
      [ -f "$file" ] && [ "$(stat -c '%i %a %U:%G' "$file")" = "$inode 660 root:$group" ] &&
        cmp -s "$file" "$case_dir/before" ||
        { fail "$user tried to ${attempts[i]}, and $(basename "$file") changed: $(stat -c '%i %a %U:%G %s' "$file" 2>&1)"; break 3; }
    done
  done
  is_append_only "$file" || fail "$(basename "$file") lost its attribute"
done
# The teacher, in the group, may still append; the student, outside it, may not.
as "$teacher" sh -c 'printf "a teacher line\n" >>"$1"' sh "$log" || fail "the teacher, in the group, cannot append"
as "$student" sh -c 'printf "forged\n" >>"$1"' sh "$log" 2>/dev/null && fail "the student appends to the log"
# orvik, set-group-ID to the group, appends the student's build after them.
student_project
build
expect_status 0
[ "$(head -n 2 "$log")" = 'an earlier entry'$'\n''a teacher line' ] || fail "the log's first lines changed: $(cat "$log")"
tail -n 1 "$log" | grep -q "#Zinconnus#$student#$student_uid# compile $project/a.adb (" ||
  fail "orvik did not append the build to the append-only log: $(cat "$log")"
expect_text 'incident file' $'an earlier incident\n' "$incident"
end_case

begin_case "the package's logrotate stanza, week after week: new files append-only, copies 0640 and compressed"
site_files
: >"$log"  # each week's content below is that week's alone
chattr +a "$log" "$incident" || fail "chattr +a failed"
# The stanza as the package installs it, for the test site's files, keeping 3 weeks.
stanza=$case_dir/logrotate.conf
sed -e "s|@ORVIK_ROTATED_FILES@|\"$log\" \"$incident\"|" -e 's|@ORVIK_LOG_KEEP_WEEKS@|3|' \
  -e "s|^\(\s*create 0660 root\) orvik-log\$|\1 $group|" "$ORVIK_SOURCE_TREE/packaging/logrotate.in" >"$stanza"
grep -q "create 0660 root $group\$" "$stanza" || fail "the stanza has no create line for the group: $(cat "$stanza")"
logrotate=$(PATH=$PATH:/usr/sbin:/sbin command -v logrotate)
student_project
for week in 1 2 3 4 5; do
  build
  expect_status 0
  printf 'incident of week %s\n' "$week" >>"$incident"
  "$logrotate" -f -s "$case_dir/state" "$stanza" >"$case_dir/logrotate.out" 2>&1 ||
    { fail "week $week: logrotate failed: $(cat "$case_dir/logrotate.out")"; break; }
  for file in "$log" "$incident"; do
    name=$(basename "$file")
    [ "$(stat -c '%a %U:%G %s' "$file" 2>&1)" = "660 root:$group 0" ] ||
      fail "week $week: the new $name is not empty, 0660, root:$group: $(stat -c '%a %U:%G %s' "$file" 2>&1)"
    is_append_only "$file" || fail "week $week: the new $name is not append-only"
    [ "$(stat -c '%a %U:%G' "$file.1" 2>&1)" = "640 root:$group" ] ||
      fail "week $week: $name.1 is not 0640: $(stat -c '%a %U:%G' "$file.1" 2>&1)"
  done
  grep -c " compile $project/a.adb " "$log.1" | grep -qx 1 || fail "week $week: usage.log.1 does not hold the week's build: $(cat "$log.1")"
  [ "$(cat "$incident.1")" = "incident of week $week" ] || fail "week $week: bigpb.1 holds: $(cat "$incident.1")"
done
# Three weeks kept: the newest as it is, the two before compressed; none older; none append-only.
for file in "$log" "$incident"; do
  name=$(basename "$file")
  for copy in "$file.1" "$file.2.gz" "$file.3.gz"; do
    [ "$(stat -c %a "$copy" 2>&1)" = 640 ] || fail "$(basename "$copy") is not 0640: $(stat -c %a "$copy" 2>&1)"
    is_append_only "$copy" && fail "$(basename "$copy") is append-only: logrotate could not delete it"
  done
  [ -e "$file.4.gz" ] && fail "$name.4.gz is kept: more than 3 weeks"
  [ -e "$file.2" ] || [ -e "$file.3" ] && fail "an older copy of $name is not compressed"
done
[ "$(gzip -dc "$incident.3.gz" 2>&1)" = 'incident of week 3' ] || fail "bigpb.3.gz is not week 3's"
[ "$(gzip -dc "$log.2.gz" | grep -c " compile ")" = 1 ] || fail "usage.log.2.gz does not hold one build"
# After the last rotation orvik appends to the new file, not to the copy it replaced.
cp "$log.1" "$case_dir/copy-before"
build
expect_status 0
grep -q "#$student#$student_uid# compile $project/a.adb (" "$log" || fail "the build after the rotation is not in the new log"
cmp -s "$log.1" "$case_dir/copy-before" || fail "the build after the rotation went to usage.log.1"
end_case

finish_tests
