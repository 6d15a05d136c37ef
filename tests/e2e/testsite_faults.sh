# Faults around a first-year build on the test site: a source that cannot be read, or that is
# gone by the time its size is taken, is warned about or logged as the build defines, and the
# build goes on to gnatmake; a 1 GB source is scanned in bounded memory; a usage log on a full
# disk files one incident per failed write and the build still ends with gnatmake's status.
source "$(dirname "$0")/lib.sh"

use_testsite
uid=$(id -u)

# The site script adds one switch; gnatmake is a stub.
mkdir -p "$sources"
chmod 755 "$sources"
printf '#!/bin/sh\necho "-cargs -gnatwa"\n' >"$sources/no_unison_gtkadaconfig"
chmod 755 "$sources/no_unison_gtkadaconfig"

# The stub says what it was given and ends with $STUB_END. With $STUB_RSS set, it first writes
# there the peak resident memory of the orvik that started it, which has finished its scan.
make_stub() {
  mkdir "$case_dir/bin"
  cat >"$case_dir/bin/gnatmake" <<'STUB'
#!/bin/sh
if [ -n "${STUB_RSS-}" ]; then
  p=$PPID
  while [ "$p" -gt 1 ]; do
    if [ "$(readlink /proc/$p/exe)" = "$STUB_ORVIK" ]; then
      sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p' /proc/$p/status >"$STUB_RSS"
      break
    fi
    p=$(sed 's/^.*) . \([0-9]*\) .*$/\1/' /proc/$p/stat)
  done
fi
echo "gnatmake $*"
exit "$STUB_END"
STUB
  chmod 755 "$case_dir/bin" "$case_dir/bin/gnatmake"
}

# What the build shows for source NAME.adb after its warning and actors lines, gnatmake's line included.
compile_lines() {
  lines "[orvik] gnatmake -o \"$1-exe\" \"$1.adb\" \`$site_script\`  -largs -no-pie" \
    "[orvik] ADA_INCLUDE_PATH = $2" "gnatmake -o $1-exe $1.adb -cargs -gnatwa -largs -no-pie"
}

# expect_log_entry TEXT: the usage log holds one build entry, TEXT after its offset and date.
expect_log_entry() {
  local entry
  entry=$(cat "$log"; printf x)
  entry=${entry%x}
  if [[ $entry =~ ^-?[0-9]+#[0-9]{4}-[0-9]{2}-[0-9]{2}--[0-9]{2}:[0-9]{2}:[0-9]{2}# ]]; then
    printf '%s' "${entry#"${BASH_REMATCH[0]}"}" >"$case_dir/entry"
    expect_text 'usage-log entry after the offset and date' "$1" "$case_dir/entry"
  else
    fail "the usage log does not hold one entry: [$entry]"
  fi
}

reset_site() {
  rm -rf "$log" "$incident"
}

begin_case 'sources that cannot be read or vanish: warning, logged size, and gnatmake runs'
make_stub
chmod 755 "$e2e_root" "$case_dir" "$case_home"
dir=$(cd "$case_dir" && pwd -P)
# The one user that file permissions stop: the superuser reads anything, so it builds as nobody.
if [ "$uid" -eq 0 ]; then
  as_reader=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  reader_uid=65534
else
  as_reader=()
  reader_uid=$uid
fi
# shape|gnatmake's status. Each source is <shape>/s.adb, built from the case directory.
while IFS='|' read -r shape end; do
  reset_site
  mkdir -m 755 "$case_dir/$shape"
  src=$case_dir/$shape/s.adb
  program='with Ecran;\nprocedure S is\nbegin\n   null;\n'
  runner=()
  entry_uid=$uid
  writer=
  # The log takes entries from whichever user builds; it must hold only this build's entry.
  : >"$log"
  chmod 666 "$log"
  case $shape in
    dangling)
      # A symbolic link whose target is gone: the open fails, and so does the size reading.
      ln -s gone.adb "$src"
      warning=('[orvik warning]: Sys_error("s.adb: No such file or directory")') actors= size=-1 ;;
    directory)
      # A directory opens but cannot be read: the scan ends silently, its size is the directory's.
      mkdir "$src"
      warning=() actors= size=$(stat -c %s "$src") ;;
    unreadable)
      if [ ${#as_reader[@]} -gt 0 ] && ! "${as_reader[@]}" /bin/sh -c 'test -x "$0" && test -w "$1"' \
        "$sources/no_unison_gtkadaconfig" "$log"; then
        printf '  skipped %s: uid %s cannot reach the test site at %s\n' "$shape" "$reader_uid" "$ORVIK_TESTSITE_DIR"
        continue
      fi
      printf "$program" >"$src"
      chmod 000 "$src"
      runner=("${as_reader[@]}")
      entry_uid=$reader_uid
      warning=('[orvik warning]: Sys_error("s.adb: Permission denied")') actors= size=$(stat -c %s "$src") ;;
    vanishing)
      # A pipe whose writer removes its name before closing it: the scan reads the program to
      # its end only once the name is gone, so the size reading that follows the scan finds nothing.
      mkfifo "$src"
      (exec 4>"$src" && printf "$program" >&4 && rm "$src" && exec 4>&-) &
      writer=$!
      warning=() actors=ecran size=-1 ;;
  esac
  run_orvik "$case_dir" PATH="$case_dir/bin:$e2e_path" STUB_END="$end" ORVIK_SOURCE="$shape/s.adb" \
    -- "${runner[@]}" "$ORVIK_TESTSITE_BIN"
  if [ -n "$writer" ]; then
    kill "$writer" 2>/dev/null
    wait "$writer" 2>/dev/null
    [ ! -e "$src" ] || fail "$shape: the source was never read to its end"
  fi
  expect_status "$end"
  if [ -n "$actors" ]; then
    actors_line=('[orvik] acteurs utilises : Ecran ') search_path="${root}tarvo/:"
  else
    actors_line=() search_path=
  fi
  before=("${warning[@]}" "${actors_line[@]}")
  capture expected eval 'orvik_header "$dir"; [ ${#before[@]} -eq 0 ] || lines "${before[@]}"
    compile_lines s "$search_path"'
  expect_text "$shape: standard output" "$expected" "$case_dir/out"
  expect_text "$shape: standard error" '' "$case_dir/err"
  end_text='  *OK*'
  [ "$end" -eq 0 ] || end_text="  *ERREUR* $end"
  expect_log_entry "Zinconnus#student#$entry_uid# compile $dir/$shape/s.adb ($size bytes) $actors .. $end_text"$'\n'
  [ ! -e "$incident" ] || fail "$shape: an incident was filed: $(cat "$incident")"
done <<'CASES'
dangling|3
directory|0
unreadable|5
vanishing|7
CASES
end_case

begin_case 'sources of 1 GB and more: the scan ends in bounded memory, the size is logged whole'
make_stub
dir=$(cd "$case_dir" && pwd -P)
gib=$((1024 * 1024 * 1024))
# A peak resident memory far below the file's size: the scan keeps chunks, not the file.
rss_limit_kb=$((256 * 1024))
# name|size in GiB
while IFS='|' read -r shape gibs; do
  reset_site
  : >"$log"
  src=$case_dir/$shape.adb
  case $shape in
    comments)
      # 2^24 comment lines of 64 bytes, then the program: the scan must read to the end to see its actor.
      { yes -- '-- une ligne de commentaire comme un etudiant en ecrit des milliers' | cut -c 1-63 |
        head -n $((gibs * gib / 64))
        printf 'with Ecran;\nprocedure Comments is\nbegin\n   null;\nend Comments;\n'
      } >"$src" ;;
    sparse*)
      # A sparse file: a with clause, then NUL bytes where a procedure's name should be, which
      # ends the scan; the size is the whole file's, beyond what 32 bits hold for the larger one.
      truncate -s $((gibs * gib)) "$src"
      printf 'with Ecran;\nprocedure ' | dd of="$src" conv=notrunc status=none ;;
  esac
  size=$(stat -c %s "$src")
  rm -f "$case_dir/rss"
  run_orvik "$case_dir" PATH="$case_dir/bin:$e2e_path" STUB_END=0 ORVIK_SOURCE="$shape.adb" \
    STUB_RSS="$case_dir/rss" STUB_ORVIK="$(readlink -f "$ORVIK_TESTSITE_BIN")" -- "$ORVIK_TESTSITE_BIN"
  # The file is too big to keep, even for a failing case.
  rm -f "$src"
  expect_status 0
  capture expected eval 'orvik_header "$dir"; lines "[orvik] acteurs utilises : Ecran "
    compile_lines "$shape" "${root}tarvo/:"'
  expect_text "$shape: standard output" "$expected" "$case_dir/out"
  expect_text "$shape: standard error" '' "$case_dir/err"
  expect_log_entry "Zinconnus#student#$uid# compile $dir/$shape.adb ($size bytes) ecran ..   *OK*"$'\n'
  rss=$(cat "$case_dir/rss" 2>/dev/null)
  if [ -z "$rss" ]; then
    fail "$shape: the peak memory of orvik could not be read"
  else
    printf '  %s: a %d-byte source, peak resident memory of orvik %d kB\n' "$shape" "$size" "$rss"
    [ "$rss" -lt "$rss_limit_kb" ] || fail "$shape: peak resident memory $rss kB, more than $rss_limit_kb kB"
  fi
done <<'CASES'
comments|1
sparse1|1
sparse5|5
CASES
end_case

begin_case 'a usage log on a full disk: one incident per failed write, the run goes on'
make_stub
printf 'with Ecran;\nprocedure P is\nbegin\n   null;\nend P;\n' >"$case_dir/p.adb"
mkdir "$case_dir/mk"
printf 'all:\n\t@echo made\n' >"$case_dir/mk/Makefile.2velda"
failed_write="Le log dans $log a \\195\\169chou\\195\\169  :  Sys_error(\"$log: No space left on device\")"
# what runs|ORVIK_SOURCE ("unset" for none)|gnatmake's status|exit status|log writes that fail
while IFS='|' read -r what source end expected_status writes; do
  reset_site
  ln -s /dev/full "$log"
  vars=(PATH="$case_dir/bin:$e2e_path" STUB_END="$end")
  [ "$source" = unset ] || vars+=(ORVIK_SOURCE="$source")
  start=$case_dir
  case $what in
    compile)
      capture tail eval 'lines "[orvik] acteurs utilises : Ecran "; compile_lines p "${root}tarvo/:"' ;;
    unset)
      capture tail lines '*** ORVIK version 0.82-mobile' "*** Erreur d'invocation de ORVIK." \
        "*** La variable d'environnement ORVIK_SOURCE n'est pas definie." ;;
    suffix)
      capture tail lines "*** Erreur : Le nom du fichier source 'p.txt' devrait se terminer par .adb" ;;
    cd)
      capture tail lines 'Erreur avec la commande cd nowhere' ;;
    make)
      start=$case_dir/mk
      capture tail lines '[orvik] Compilation avec DEV-UZI.' made ;;
  esac
  run_orvik "$start" "${vars[@]}" -- "$ORVIK_TESTSITE_BIN"
  expect_status "$expected_status"
  capture expected eval 'orvik_header "$(cd "$start" && pwd -P)"; printf "%s" "$tail"'
  expect_text "$what $end: standard output" "$expected" "$case_dir/out"
  expect_text "$what $end: standard error" '' "$case_dir/err"
  capture expected eval 'for i in $(seq 1 "$writes"); do lines "$failed_write"; done'
  if [ "$writes" -eq 0 ]; then
    [ ! -e "$incident" ] || fail "$what: an incident was filed: $(cat "$incident")"
  else
    cp "$incident" "$case_dir/bigpb" 2>/dev/null || : >"$case_dir/bigpb"
    expect_text "$what $end: incident file" "$expected" "$case_dir/bigpb"
  fi
  [ "$(readlink "$log")" = /dev/full ] || fail "$what: the usage log is no longer the full disk"
done <<'CASES'
compile|p.adb|0|0|1
compile|p.adb|6|6|1
unset|unset|0|1|3
suffix|p.txt|0|1|1
cd|nowhere/p.adb|0|1|1
make|unset|0|0|0
CASES
end_case

finish_tests
