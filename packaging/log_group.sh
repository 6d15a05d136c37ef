log_group=orvik-log

# The group's ID, or nothing: from the root's own group file when dpkg installs into another
# root directory.
log_group_id() {
  if [ -n "$DPKG_ROOT" ]; then
    awk -F: -v g="$log_group" '$1 == g { print $3 }' "$DPKG_ROOT/etc/group" 2>/dev/null || true
  else
    getent group "$log_group" | cut -d: -f3
  fi
}

# Creates the system group orvik-log when missing and leaves its ID in $log_gid. Only root can:
# run by an ordinary user (dpkg --root --force-not-root), $log_gid stays empty and the files
# keep the modes they would have without the group.
log_gid=
make_group() {
  if [ "$(id -u)" != 0 ]; then
    echo "orvik: not root: no group $log_group, the logs keep the modes they have without it" >&2
    return 0
  fi
  if [ -z "$(log_group_id)" ]; then
    if [ -z "$DPKG_ROOT" ] && command -v addgroup >/dev/null 2>&1; then
      addgroup --system --quiet "$log_group"
    else
      groupadd -r ${DPKG_ROOT:+--prefix "$DPKG_ROOT"} "$log_group"
    fi
  fi
  log_gid=$(log_group_id)
}

# group_dir DIR MODE: DIR exists, and is root:orvik-log with MODE when the group does.
group_dir() {
  mkdir -p "$DPKG_ROOT$1"
  if [ -n "$log_gid" ]; then
    chown "root:$log_gid" "$DPKG_ROOT$1"
    chmod "$2" "$DPKG_ROOT$1"
  fi
}
