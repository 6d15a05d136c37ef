#!/usr/bin/env bash
# Installs the built tree into a temporary prefix and makes its Debian package, as a
# site administrator would, then checks what each holds and runs the program from both.
# Needs no root and installs nothing outside its temporary directory.
# Environment (set by CTest): ORVIK_BUILD_DIR, ORVIK_SOURCE_TREE, ORVIK_VERSION,
# CMAKE_COMMAND, CPACK_COMMAND; ORVIK_HARDENED=1 when the tree is built hardened, which
# lintian and the checks of the programs then expect.
set -uo pipefail

build=${ORVIK_BUILD_DIR:?} source_tree=${ORVIK_SOURCE_TREE:?} version=${ORVIK_VERSION:?}
cmake=${CMAKE_COMMAND:-cmake} cpack=${CPACK_COMMAND:-cpack}

source "$source_tree/packaging/checks.sh"
package_test package.install

# A project directory in the Makefile mode: the program hands the build to make,
# which needs no compiler and no course library.
project="$work/project" failing="$work/failing"
mkdir -p "$project" "$failing" "$work/home"
printf 'all:\n\t@echo made by make\n' >"$project/Makefile.2velda"
printf 'all:\n\t@echo about to fail\n\t@exit 3\n' >"$failing/Makefile.2velda"

# Runs the program `binary` in both projects with an environment built from scratch and
# checks its whole standard output and its exit statuses.
check_runs() {
  local label=$1 binary=$2
  local out="$work/$label.out" err="$work/$label.err" status=0
  (cd "$project" && env -i PATH=/usr/bin:/bin HOME="$work/home" USER=student LC_ALL=C \
     "$binary" </dev/null >"$out" 2>"$err") || status=$?
  local expected
  expected=$(printf 'This is orvik v%s-mobile\n\n[orvik] %s\n[orvik] Compilation avec DEV-UZI.\nmade by make' \
                    "$version" "$project")
  ((status == 0)) || fail "$label: exit status $status, expected 0 (stderr: $(cat "$err"))"
  [[ $(cat "$out") == "$expected" ]] ||
    fail "$label: standard output differs; expected:"$'\n'"$expected"$'\n'"got:"$'\n'"$(cat "$out")"

  # The status of make is passed on: a failing rule makes make exit with 2.
  status=0
  (cd "$failing" && env -i PATH=/usr/bin:/bin HOME="$work/home" USER=student LC_ALL=C \
     "$binary" </dev/null >"$out.failing" 2>&1) || status=$?
  ((status == 2)) || fail "$label: with a failing make, exit status $status, expected 2"
  grep -qx 'about to fail' "$out.failing" || fail "$label: the output of the failing make is missing"
}

# 1. cmake --install into a temporary prefix.
prefix="$work/prefix"
if ! "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  fail "cmake --install failed:"$'\n'"$(cat "$work/install.log")"
  finish
fi
[[ -f $prefix/bin/orvik && -x $prefix/bin/orvik ]] || fail "bin/orvik is not installed as an executable"
if [[ -f $prefix/share/man/man1/orvik.1 ]]; then
  cmp -s "$prefix/share/man/man1/orvik.1" "$build/doc/orvik.1" ||
    fail "share/man/man1/orvik.1 differs from the page made for the build"
else
  fail "share/man/man1/orvik.1 is not installed"
fi
# The rsyslog and logrotate examples for a site with a central log host.
examples=(logrotate-central rsyslog-central.conf rsyslog-lab.conf rsyslog-central-tls.conf rsyslog-lab-tls.conf)
for example in "${examples[@]}"; do
  cmp -s "$prefix/share/doc/orvik/examples/$example" "$source_tree/doc/examples/$example" ||
    fail "share/doc/orvik/examples/$example is not installed as doc/examples/$example"
done
installed=$(cd "$prefix" && find . -type f | sort)
expected=$(printf '%s\n' ./bin/orvik ./bin/orvik-report ./share/man/man1/orvik.1 ./share/man/man1/orvik-report.1 \
  "${examples[@]/#/./share/doc/orvik/examples/}" | sort)
[[ $installed == "$expected" ]] ||
  fail "the install holds other files than the programs, their manual pages and the examples:"$'\n'"$installed"
cmp -s "$prefix/share/man/man1/orvik-report.1" "$build/doc/orvik-report.1" ||
  fail "share/man/man1/orvik-report.1 differs from the page made for the build"
[[ $("$prefix/bin/orvik-report" --version 2>&1) == "orvik-report $version-mobile" ]] ||
  fail "the installed orvik-report --version says: $("$prefix/bin/orvik-report" --version 2>&1)"
[[ -x $prefix/bin/orvik ]] && check_runs installed "$prefix/bin/orvik"

# 2. cpack -G DEB from the same build tree, its output kept in the temporary directory.
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
  fail "cpack -G DEB failed:"$'\n'"$(cat "$work/cpack.log")"
  finish
fi
shopt -s nullglob
debs=("$work"/package/*.deb)
shopt -u nullglob
if ((${#debs[@]} != 1)); then
  fail "expected one .deb in $work/package, found ${#debs[@]}"
  finish
fi
deb=${debs[0]}
name=$(basename "$deb")
[[ $name == orvik_"$version"_*.deb || $name == orvik_"$version"-*_*.deb ]] ||
  fail "unexpected package file name $name"

# Its contents: the program, executable by all and owned by root, and the manual page.
listing=$(dpkg-deb -c "$deb") || fail "dpkg-deb -c failed"
grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/orvik$' <<<"$listing" ||
  fail "the package does not hold ./usr/bin/orvik, mode 755, owned by root:"$'\n'"$listing"
grep -Eq ' \./usr/share/man/man1/orvik\.1(\.gz)?$' <<<"$listing" ||
  fail "the package does not hold the manual page:"$'\n'"$listing"
files=$(awk '$1 !~ /^d/ { print $NF }' <<<"$listing" | sort)
expected=$(printf '%s\n' ./usr/bin/orvik ./usr/bin/orvik-report ./usr/share/doc/orvik/changelog.gz \
  ./usr/share/doc/orvik/copyright ./usr/share/man/man1/orvik-report.1.gz ./usr/share/man/man1/orvik.1.gz \
  "${examples[@]/#/./usr/share/doc/orvik/examples/}" | sort)
[[ $files == "$expected" ]] ||
  fail "the package holds other files than the programs, their documents, their manual pages and the examples:"$'\n'"$files"
# The default build logs to /dev/null: the package prepares no log file and rotates none; its
# maintainer scripts make and forget the key of orvik-report --anonymise only.
control="$work/control"
dpkg-deb -e "$deb" "$control" || fail "dpkg-deb -e failed"
extra=$(cd "$control" && ls | grep -vx -e control -e md5sums)
[[ $extra == $'postinst\npostrm' ]] || fail "the package's maintainer scripts and conffiles are: $extra"
grep -qx "  make_key '/etc/orvik/anonymise.key'" "$control/postinst" ||
  fail "postinst does not make the key /etc/orvik/anonymise.key: $(grep -A3 '^if' "$control/postinst")"
grep -qx "  forget_key '/etc/orvik/anonymise.key'" "$control/postrm" ||
  fail "postrm does not forget the key /etc/orvik/anonymise.key: $(grep -A3 '^if' "$control/postrm")"
grep -E '^ +(prepare|forget) ' "$control/postinst" "$control/postrm" && fail "the scripts prepare or forget a log"
# Every package makes orvik set-group-ID to orvik-log when configured (package.site installs one
# as root and checks the modes it leaves): the program itself is shipped 0755 root:root.
grep -qx '  make_log_group' "$control/postinst" || fail "postinst does not make the group orvik-log"
grep -q 'dpkg-statoverride .*--add root "#$log_gid" 2755 /usr/bin/orvik' "$control/postinst" ||
  fail "postinst does not make /usr/bin/orvik set-group-ID to orvik-log"
if [[ ${ORVIK_HARDENED:-0} == 1 ]]; then
  lintian_clean "$deb"
fi

# Its control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == orvik ]] || fail "Package is '$(field Package)', expected orvik"
[[ $(field Version) == "$version" || $(field Version) == "$version"-* ]] ||
  fail "Version is '$(field Version)', expected $version"
[[ $(field Section) == devel ]] || fail "Section is '$(field Section)', expected devel"
[[ -n $(field Maintainer) ]] || fail "the Maintainer field is empty"
[[ -n $(field Description) ]] || fail "the Description field is empty"
# Depends, one package name per entry, without versions or alternatives.
depends=$(field Depends | tr ',|' '\n\n' | sed -E 's/\(.*\)//; s/^ +//; s/ +$//' | sort -u)
for package in gnat make libc6 zlib1g libnettle8; do
  grep -qx "$package" <<<"$depends" || fail "Depends lacks $package: $(field Depends)"
done

# 3. The packaged files, unpacked without dpkg: the program runs and the page is intact.
root="$work/root"
if dpkg-deb -x "$deb" "$root"; then
  [[ -x $root/usr/bin/orvik ]] && check_runs packaged "$root/usr/bin/orvik"
  # The report reads a log; a gzip one too, through the zlib the package depends on.
  printf '1#2024-03-04--09:10:00#C#ann#1# compile /h/td1/a.adb (1 bytes)  ..   *OK*\n' | gzip >"$work/usage.log.gz"
  "$root/usr/bin/orvik-report" "$work/usage.log.gz" 2>&1 | grep -q '^Attempts:  1: 1 OK, 0 failed' ||
    fail "the packaged orvik-report does not read a log: $("$root/usr/bin/orvik-report" "$work/usage.log.gz" 2>&1)"
  if [[ -f $root/usr/share/man/man1/orvik.1.gz ]]; then
    gzip -dc "$root/usr/share/man/man1/orvik.1.gz" | cmp -s - "$build/doc/orvik.1" ||
      fail "the packaged manual page differs from the page made for the build"
  fi
  # The native package's changelog opens with this version.
  [[ $(gzip -dc "$root/usr/share/doc/orvik/changelog.gz" | head -n 1) == "orvik ($version) unstable; urgency=medium" ]] ||
    fail "the changelog does not open with orvik ($version)"
  # nettle is orvik-report's alone: every student's build starts orvik, which loads no more than it needs.
  readelf -d "$root/usr/bin/orvik" | grep -q 'libnettle' && fail "orvik links nettle, which only orvik-report needs"
  [[ ${ORVIK_HARDENED:-0} == 1 ]] && hardened_and_stripped "$root/usr/bin"
else
  fail "dpkg-deb -x failed"
fi

finish
