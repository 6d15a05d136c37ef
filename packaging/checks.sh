# What the package tests share: their temporary directory and failure count, and checks.

# package_test NAME: makes the test's temporary directory, $work. fail() reports a failed check
# and counts it; finish() removes $work and exits 0 when none failed, else keeps it and exits 1.
# As root, the append-only files under $work are made deletable first.
package_test() {
  test_name=$1
  work=$(mktemp -d "${TMPDIR:-/tmp}/orvik-$test_name.XXXXXX") || exit 1
  work=$(cd "$work" && pwd -P)
  failures=0
}
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
finish() {
  if ((EUID == 0)); then
    find "$work" -type f -path '*/var/log/*' -exec chattr -a {} + 2>/dev/null
  fi
  if ((failures == 0)); then
    rm -rf "$work"
    echo "$test_name: all checks passed"
    exit 0
  fi
  echo "$test_name: $failures check(s) failed; files kept in $work" >&2
  exit 1
}

# lintian_clean DEB: lintian reports no error and no warning on the package, and no
# informational tag but those listed in $lintian_kept_tags (with their reasons in the
# README). Pedantic and experimental tags are shown, not counted.
lintian_kept_tags=()
lintian_clean() {
  local deb=$1 report tag
  if ! command -v lintian >/dev/null 2>&1; then
    fail "lintian is not installed (tools/install-deps.sh test installs it)"
    return
  fi
  report=$(lintian --info --display-info --pedantic --display-experimental "$deb" 2>&1 |
           grep -v "^running with root privileges")
  [[ -n $report ]] && printf 'lintian %s:\n%s\n' "$(basename "$deb")" "$report"
  while read -r tag; do
    if [[ " ${lintian_kept_tags[*]} " != *" ${tag#I: } "* ]]; then
      fail "lintian reports $tag"
    fi
  done < <(sed -nE 's/^([EWI]): [^ ]+: ([^ ]+).*/\1: \2/p' <<<"$report" | sort -u)
}

# hardened_and_stripped DIR: every ELF file under DIR is a position-independent executable
# with full RELRO and immediate binding, calls the fortified libc functions and the stack
# protector's check, and holds no symbol table and no .comment section.
hardened_and_stripped() {
  local dir=$1 file found=0 header
  while IFS= read -r -d '' file; do
    [[ $(head -c 4 "$file" | od -An -tx1 | tr -d ' \n') == 7f454c46 ]] || continue
    found=$((found + 1))
    header=$(readelf -hldSW --dyn-syms "$file" 2>&1)
    grep -q 'Type: *DYN' <<<"$header" && grep -Eq 'FLAGS_1.*PIE' <<<"$header" ||
      fail "$file is not a position-independent executable"
    grep -q 'GNU_RELRO' <<<"$header" || fail "$file has no RELRO segment"
    grep -Eq '\(FLAGS\) +BIND_NOW|FLAGS_1.* NOW' <<<"$header" || fail "$file is not bound at load time (BIND_NOW)"
    grep -Eq ' __[a-z_]+_chk(@|$)' <<<"$header" || fail "$file calls no fortified function"
    grep -Eq ' __stack_chk_fail(@|$)' <<<"$header" || fail "$file has no stack protector"
    grep -Eq ' \.symtab ' <<<"$header" && fail "$file is not stripped: it has a symbol table"
    grep -Eq ' \.comment ' <<<"$header" && fail "$file keeps its .comment section"
  done < <(find "$dir" -type f -print0)
  ((found > 0)) || fail "no program under $dir"
}

# append_only_kept DIR: whether files under DIR can be made append-only here (chattr +a, as root
# only); says why not when they cannot.
append_only_kept() {
  local probe
  ((EUID == 0)) || return 1
  probe=$(mktemp "$1/append-only.XXXXXX") || return 1
  if chattr +a "$probe" 2>/dev/null; then
    chattr -a "$probe"
    rm -f "$probe"
    return 0
  fi
  rm -f "$probe"
  echo "$test_name: the file system of $1 has no append-only attribute: that is not checked"
  return 1
}

# append_only LABEL FILE...: each FILE carries the append-only attribute.
append_only() {
  local label=$1 file
  shift
  for file; do
    [[ $(lsattr "$file" 2>&1 | cut -d ' ' -f 1) == *a* ]] ||
      fail "$label: [${file#"${root:-}"}] is not append-only: $(lsattr "$file" 2>&1)"
  done
}
# not_append_only FILE...: none of them carries the attribute, so logrotate can compress and delete them.
not_append_only() {
  local file
  for file; do
    [[ $(lsattr "$file" 2>&1 | cut -d ' ' -f 1) == *a* ]] && fail "[${file#"${root:-}"}] is append-only"
  done
}
