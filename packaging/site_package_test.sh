#!/usr/bin/env bash
# Builds the Debian package as a site would, with site paths holding blanks and its usage
# log and incident file under /var/log, then checks it: its contents and control files
# (dpkg-deb), lintian, the hardening and stripping of its programs, its manual page
# rendered with the site's paths, and its life in a temporary root (dpkg --root):
# install, upgrade, rotation of the logs, remove and purge. Needs no root and changes
# nothing outside its temporary directory; as root it also checks the group, the set-group-ID
# program and the append-only logs.
# Environment (set by CTest): ORVIK_SOURCE_TREE, ORVIK_VERSION, CMAKE_COMMAND, CPACK_COMMAND.
set -uo pipefail

source_tree=${ORVIK_SOURCE_TREE:?} version=${ORVIK_VERSION:?}
cmake=${CMAKE_COMMAND:-cmake} cpack=${CPACK_COMMAND:-cpack}

source "$source_tree/packaging/checks.sh"
package_test package.site

sources_root='/srv/ada 2026/Sources/'
site_script='/srv/ada\ 2026/Sources/gtkada\ flags'
log_dir='/var/log/orvik 2026'
log="$log_dir/usage log"
incidents="$log_dir/incidents"
key_dir='/etc/orvik 2026'
key="$key_dir/anonymise key"
contact='Ada teaching staff <ada-admin@example.org>'
keep_weeks=26

build="$work/build"
if ! "$cmake" -S "$source_tree" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVIK_TESTS=OFF \
       -DORVIK_BENCH=OFF "-DORVIK_SOURCES_ROOT=$sources_root" \
       "-DORVIK_GTKADA_CONFIG_SCRIPT=$site_script" "-DORVIK_LOG_PATH=$log" \
       "-DORVIK_INCIDENT_FILE=$incidents" "-DORVIK_ANONYMISE_KEY=$key" "-DORVIK_PACKAGE_CONTACT=$contact" \
       "-DORVIK_LOG_KEEP_WEEKS=$keep_weeks" \
       -DORVIK_PACKAGE_RELEASE=1site >"$work/configure.log" 2>&1 ||
   ! "$cmake" --build "$build" -j2 >"$work/build.log" 2>&1 ||
   ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
  fail "configuring, building or packaging failed:"$'\n'"$(cat "$work"/*.log | tail -n 30)"
  finish
fi
deb=$work/package/orvik_${version}-1site_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { fail "no $deb; cpack made: $(ls "$work/package")"; finish; }

# 1. What dpkg-deb shows of it.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Version) == "$version-1site" ]] || fail "Version is '$(field Version)'"
[[ $(field Maintainer) == "$contact" ]] || fail "Maintainer is '$(field Maintainer)'"
description=$(field Description)
for path in "$sources_root" "$log" "$incidents" "$key" "kept $keep_weeks weeks"; do
  grep -qF -- "$path" <<<"$description" || fail "the description does not name [$path]:"$'\n'"$description"
done
listing=$(dpkg-deb -c "$deb" | awk '{ print $1, $2, $NF }' | sort -k3)
expected=$(sort -k3 <<'LIST'
-rw-r--r-- root/root ./etc/logrotate.d/orvik
-rwxr-xr-x root/root ./usr/bin/orvik
-rwxr-xr-x root/root ./usr/bin/orvik-report
-rw-r--r-- root/root ./usr/share/doc/orvik/changelog.Debian.gz
-rw-r--r-- root/root ./usr/share/doc/orvik/copyright
-rw-r--r-- root/root ./usr/share/doc/orvik/examples/logrotate-central
-rw-r--r-- root/root ./usr/share/doc/orvik/examples/rsyslog-central-tls.conf
-rw-r--r-- root/root ./usr/share/doc/orvik/examples/rsyslog-central.conf
-rw-r--r-- root/root ./usr/share/doc/orvik/examples/rsyslog-lab-tls.conf
-rw-r--r-- root/root ./usr/share/doc/orvik/examples/rsyslog-lab.conf
-rw-r--r-- root/root ./usr/share/man/man1/orvik-report.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/orvik.1.gz
LIST
)
[[ $(grep -v '^d' <<<"$listing") == "$expected" ]] ||
  fail "the package's files differ; expected:"$'\n'"$expected"$'\n'"got:"$'\n'"$listing"
grep '^d' <<<"$listing" | grep -v '^drwxr-xr-x root/root ' && fail "a directory is not drwxr-xr-x root/root"
control="$work/control"
dpkg-deb -e "$deb" "$control" || fail "dpkg-deb -e failed"
[[ $(cat "$control/conffiles" 2>/dev/null) == /etc/logrotate.d/orvik ]] ||
  fail "conffiles does not list exactly /etc/logrotate.d/orvik"
for script in postinst postrm; do
  [[ $(stat -c %a "$control/$script" 2>/dev/null) == 755 ]] || fail "no executable $script"
  sh -n "$control/$script" || fail "$script is not valid sh"
done

# 2. lintian, and the programs' hardening.
lintian_clean "$deb"
tree="$work/tree"
dpkg-deb -x "$deb" "$tree" || fail "dpkg-deb -x failed"
hardened_and_stripped "$tree/usr/bin"

# 3. The documents: the licence as a copyright file, the changelog opening with this
# revision, the manual page naming the site's paths.
copyright=$(cat "$tree/usr/share/doc/orvik/copyright")
licence_text=$(sed -n '/^Permission/,$p' "$source_tree/LICENSE" | sed 's/^$/./; s/^/ /')
[[ $copyright == *"License: Expat"$'\n'"$licence_text" ]] ||
  fail "the copyright file does not end with the licence's text:"$'\n'"$copyright"
grep -q '^Copyright: 2026 The orvik developers$' <<<"$copyright" || fail "the copyright file names no holder"
changelog=$(gzip -dc "$tree/usr/share/doc/orvik/changelog.Debian.gz")
[[ $(head -n 1 <<<"$changelog") == "orvik ($version-1site) unstable; urgency=medium" ]] ||
  fail "the changelog opens with: $(head -n 1 <<<"$changelog")"
grep -q "^orvik ($version) " <<<"$changelog" || fail "the changelog lacks the project's entry for $version"
page=$(gzip -dc "$tree/usr/share/man/man1/orvik.1.gz" |
       groff -man -Tutf8 -ww -rLL=300n -P-cbou 2>"$work/groff.err")
[[ -s $work/groff.err ]] && fail "groff warns on the manual page: $(cat "$work/groff.err")"
# Each path heads its entry under FILES; the base library's directory is in the text.
for path in "$sources_root" "$site_script" "$log" "$incidents"; do
  grep -qxF -- "       $path" <<<"$page" || fail "the manual page has no entry for [$path]"
done
grep -qF -- " ${sources_root}tarvo/ " <<<"$page" || fail "the manual page does not name ${sources_root}tarvo/"
grep -E '/mnt/roduroru|bigpb' <<<"$page" && fail "the manual page still names a default path"
grep -qF "keep $keep_weeks weekly copies" <<<"$page" || fail "the manual page does not say $keep_weeks weeks are kept"
report_page=$(gzip -dc "$tree/usr/share/man/man1/orvik-report.1.gz" | groff -man -Tutf8 -ww -rLL=300n -P-cbou 2>/dev/null)
grep -qxF -- "       $log" <<<"$report_page" || fail "orvik-report's manual page does not name the log [$log]"
grep -qxF -- "       $key" <<<"$report_page" || fail "orvik-report's manual page does not name the key [$key]"

# 4. Its life on a machine, in a temporary root.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
: >"$root/var/lib/dpkg/status"
# dpkg looks for ldconfig and start-stop-daemon, in /usr/sbin, even with --root.
# A directory named in $path_first comes first on dpkg's PATH.
path_first=
in_root() {
  PATH=${path_first:+$path_first:}$PATH:/usr/sbin:/sbin dpkg --root="$root" --force-not-root --force-script-chrootless --force-depends \
    --log=/dev/null "$@" >>"$work/dpkg.log" 2>&1 || fail "dpkg $* failed: $(tail -n 5 "$work/dpkg.log")"
}
attribute=0
append_only_kept "$work" && attribute=1
# Installed by root, the package makes the group orvik-log (in the root's own group file) and
# gives it the logs, mode 0660, and orvik, set-group-ID; by anyone else, the logs stay 0666.
if ((EUID == 0)); then
  mkdir -p "$root/etc"
  printf 'root:x:0:\n' >"$root/etc/group"
fi
log_gid() { awk -F: '$1 == "orvik-log" { print $3 }' "$root/etc/group" 2>/dev/null; }
# modes_are TEXT: the log, the incident file and their directory exist with these modes, and
# orvik is set-group-ID to their group.
modes_are() {
  local got file_mode=666 owner
  owner="0:$(id -g)"
  if ((EUID == 0)); then
    file_mode=660 owner="0:$(log_gid)"
    [[ -n $(log_gid) ]] || fail "$1: no group orvik-log in the root's group file"
    [[ $(stat -c '%a %u:%g' "$root/usr/bin/orvik") == "2755 $owner" ]] ||
      fail "$1: orvik is not set-group-ID to orvik-log: $(stat -c '%a %u:%g' "$root/usr/bin/orvik")"
  fi
  got=$(stat -c '%a %F' "$root$log_dir" "$root$log" "$root$incidents" 2>&1)
  [[ $got == $'755 directory\n'"$file_mode regular empty file"$'\n'"$file_mode regular empty file" ||
     $got == $'755 directory\n'"$file_mode regular file"$'\n'"$file_mode regular file" ]] ||
    fail "$1: the log files are not as expected:"$'\n'"$got"
  if ((EUID == 0)); then
    [[ $(stat -c '%u:%g' "$root$log" "$root$incidents") == "$owner"$'\n'"$owner" ]] ||
      fail "$1: the logs are not root:orvik-log: $(stat -c '%u:%g' "$root$log" "$root$incidents")"
    ((attribute)) && append_only "$1" "$root$log" "$root$incidents"
  fi
}


# key_is LABEL: the key of orvik-report --anonymise is 32 bytes, mode 0640, owned by root and group
# orvik-log, the logs' readers (by whoever runs dpkg when it is not root, as no one else can give a
# file away).
key_is() {
  local got key_owner="0:$(log_gid)"
  ((EUID == 0)) || key_owner=$(id -u):$(id -g)
  got=$(stat -c '%a %u:%g %s %F' "$root$key" 2>&1)
  [[ $got == "640 $key_owner 32 regular file" ]] || fail "$1: the key is not as expected: $got"
}

in_root -i "$deb"
modes_are "after installing"
key_is "after installing"
[[ -x $root/usr/bin/orvik && -f $root/etc/logrotate.d/orvik ]] || fail "the package's files are not installed"
[[ -z $(find "$root$key_dir" -mindepth 1 ! -path "$root$key") ]] ||
  fail "the key's directory holds more than the key: $(ls -A "$root$key_dir")"
# The packaged orvik-report takes it as a key.
printf '1#2024-03-04--09:10:00#C#ann#1001# compile /home/ann/td1/a.adb (1 bytes)  ..   *OK*\n' >"$work/one.log"
"$root/usr/bin/orvik-report" --anonymise --anonymise-key "$root$key" --csv "$work/csv" "$work/one.log" >/dev/null 2>&1 &&
  grep -Eq '^1,2024-03-04T09:10:00,C,etudiant-[0-9a-f]{12},uid-[0-9a-f]{12},td1,' "$work/csv/builds.csv" ||
  fail "the packaged orvik-report does not anonymise with the key: $(cat "$work/csv/builds.csv" 2>&1)"

# No one, root included, can empty an append-only log.
if ((attribute)); then
  : 2>/dev/null >"$root$log" && fail "root could empty the append-only log"
  rm -f "$root$incidents" 2>/dev/null
  [[ -f $root$incidents ]] || fail "root could delete the append-only incident file"
  # The administrators' own changes of mode below lift the attribute first, as they would have to.
  chattr -a "$root$log" "$root$incidents"
fi

# Where the file system has no append-only attribute (chattr fails, as a stub of it does here),
# postinst says so once for both files and goes on.
if ((EUID == 0)); then
  mkdir -p "$work/no-attribute"
  printf '#!/bin/sh\necho "chattr: Operation not supported while setting flags on $2" >&2\nexit 1\n' \
    >"$work/no-attribute/chattr"
  chmod 755 "$work/no-attribute/chattr"
  : >"$work/dpkg.log"
  path_first=$work/no-attribute in_root -i "$deb"
  [[ $(grep -c 'not append-only' "$work/dpkg.log") == 1 ]] &&
    grep -qxF "orvik: the logs stay as they are, not append-only: chattr: Operation not supported while setting flags on $root$log" "$work/dpkg.log" ||
    fail "postinst does not say once that the logs stay as they are: $(cat "$work/dpkg.log")"
fi

# An upgrade keeps what the logs hold and any mode the administrators chose, and the key as it is:
# a new one would give every student a new pseudonym.
printf 'an entry\n' >>"$root$log"
chmod 0622 "$root$incidents"
# A log left appendable by all, as earlier versions made it, is given to the group.
chmod 0666 "$root$log"
cp -p "$root$key" "$work/key-before"
in_root -i "$deb"
cmp -s "$root$key" "$work/key-before" || fail "reinstalling changed the key"
key_is "after reinstalling"
[[ $(cat "$root$log") == 'an entry' ]] || fail "reinstalling changed the usage log"
[[ $(stat -c %a "$root$incidents") == 622 ]] || fail "reinstalling changed the incident file's mode"
if ((EUID == 0)); then
  [[ $(stat -c '%a %u:%g' "$root$log") == "660 0:$(log_gid)" ]] ||
    fail "reinstalling did not convert a log of mode 0666: $(stat -c '%a %u:%g' "$root$log")"
  ((attribute)) && append_only "after reinstalling" "$root$log" "$root$incidents"
fi

# Half a year of weekly rotations, by the package's own stanza pointed at the temporary root:
# ORVIK_LOG_KEEP_WEEKS copies kept, all compressed but the newest, readable by the group, no longer
# append-only, and each new file 0660 and append-only.
logrotate=$(command -v logrotate || echo /usr/sbin/logrotate)
stanza="$work/logrotate.conf"
sed "s|\"/var/log/|\"$root/var/log/|g" "$root/etc/logrotate.d/orvik" >"$stanza"
if ((EUID == 0)); then
  sed -i "s/^\(\s*create 0660 root\) orvik-log$/\1 $(log_gid)/" "$stanza"
else
  sed -i 's/^\(\s*create 0660\) root orvik-log$/\1/' "$stanza"
fi
for week in $(seq 1 $((keep_weeks + 2))); do
  printf 'week %s\n' "$week" | tee -a "$root$log" >>"$root$incidents"
  "$logrotate" -f -s "$work/logrotate.state" "$stanza" >>"$work/logrotate.log" 2>&1 ||
    { fail "logrotate failed: $(tail -n 5 "$work/logrotate.log")"; break; }
done
oldest=$keep_weeks
for file in "$log" "$incidents"; do
  [[ $(stat -c '%a %s' "$root$file" 2>&1) == '660 0' ]] || fail "[$file] was not made anew with mode 0660"
  [[ $(stat -c '%a' "$root$file.1" "$root$file.2.gz" "$root$file.$oldest.gz" 2>&1) == $'640\n640\n640' ]] ||
    fail "[$file]'s copies are not 0640: $(stat -c '%a %n' "$root$file".*)"
  [[ $(cat "$root$file.1" 2>&1) == "week $((keep_weeks + 2))" ]] || fail "[$file.1] is not the last week, uncompressed"
  [[ $(gzip -dc "$root$file.2.gz" 2>&1) == "week $((keep_weeks + 1))" ]] || fail "[$file.2.gz] is not the week before"
  [[ $(gzip -dc "$root$file.$oldest.gz" 2>&1) == 'week 3' ]] || fail "[$file.$oldest.gz] is not the oldest week kept"
  [[ -e $root$file.$((oldest + 1)).gz ]] && fail "[$file.$((oldest + 1)).gz] is kept: more than $keep_weeks weeks"
  if ((attribute)); then
    append_only "after the rotations" "$root$file"
    not_append_only "$root$file.1" "$root$file".*.gz
  fi
done

# Removing keeps the logs and the key; purging deletes them with their directories.
in_root -r orvik
[[ -e $root/usr/bin/orvik ]] && fail "the program is left after removal"
[[ -f $root$log && -f $root$log.$oldest.gz ]] || fail "removing the package deleted the logs"
cmp -s "$root$key" "$work/key-before" || fail "removing the package changed or deleted the key"
# Installed again over the key a removal kept, it keeps that key.
in_root -i "$deb"
cmp -s "$root$key" "$work/key-before" || fail "installing after a removal changed the key"
in_root -P orvik
[[ -e $root$log_dir ]] && fail "purging left [$log_dir]: $(ls -A "$root$log_dir")"
[[ -e $root$key_dir ]] && fail "purging left [$key_dir]: $(ls -A "$root$key_dir")"
[[ -e $root/etc/logrotate.d/orvik ]] && fail "purging left the logrotate stanza"
[[ -d $root/var/log ]] || fail "purging removed /var/log itself"

finish
