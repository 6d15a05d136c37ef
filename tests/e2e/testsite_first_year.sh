# The first-year build on the test site, whose sources root has a blank in its name: a small
# teaching library installed in the catalogue's directories is found and linked through
# ADA_INCLUDE_PATH and ADA_OBJECTS_PATH alone, the site script's output joins the command, and
# every build leaves its whole entry in the usage log.
source "$(dirname "$0")/lib.sh"

use_testsite
uid=$(id -u)

# The teaching library: package Tarvo in the base directory, package Formes (group dessin, which
# uses Tarvo) in its group's directory, both compiled there and marked read-only as an installed
# library is, so gnatmake links them as they are and never rebuilds them.
mkdir -p "$sources/tarvo" "$sources/dessin"
cat >"$sources/tarvo/tarvo.ads" <<'ADA'
package Tarvo is
   procedure Ecrire (Texte : String);
   function Double (N : Integer) return Integer;
end Tarvo;
ADA
cat >"$sources/tarvo/tarvo.adb" <<'ADA'
with Ada.Text_IO;
package body Tarvo is
   procedure Ecrire (Texte : String) is
   begin
      Ada.Text_IO.Put_Line (Texte);
   end Ecrire;

   function Double (N : Integer) return Integer is
   begin
      return 2 * N;
   end Double;
end Tarvo;
ADA
cat >"$sources/dessin/formes.ads" <<'ADA'
package Formes is
   procedure Carre (Cote : Integer);
end Formes;
ADA
cat >"$sources/dessin/formes.adb" <<'ADA'
with Tarvo;
package body Formes is
   procedure Carre (Cote : Integer) is
   begin
      Tarvo.Ecrire ("carre de cote" & Integer'Image (Cote) & " :" & Integer'Image (Cote * Cote));
   end Carre;
end Formes;
ADA
if ! (cd "$sources/tarvo" && gcc -c tarvo.adb && cd ../dessin && gcc -c -I../tarvo formes.adb) >&2; then
  echo 'cannot compile the test library' >&2
  exit 1
fi
chmod a-w "$sources"/tarvo/*.ali "$sources"/dessin/*.ali
# The site script: its output becomes switches of the compile command.
printf '#!/bin/sh\necho "-cargs -gnatwa"\n' >"$sources/no_unison_gtkadaconfig"
chmod 755 "$sources/no_unison_gtkadaconfig"
library_listing=$(cd "$sources" && ls -lR)

# A student with a group file whose second line is "c".
student_home() {
  printf 'premiere ligne\nc\n' >"$case_home/.xdataz"
}

# site_orvik DIR [NAME=VALUE...] [-- PREFIX...]: runs the test site's orvik in DIR as alice,
# through the PREFIX command when one is given.
site_orvik() {
  local dir=$1
  shift
  local vars=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    vars+=("$1")
    shift
  done
  [ $# -eq 0 ] || shift
  run_orvik "$dir" USER=alice "${vars[@]}" -- "$@" "$ORVIK_TESTSITE_BIN"
}

compile_command() {
  printf 'gnatmake -o "%s" "%s" `%s`  -largs -no-pie' "$1" "$2" "$site_script"
}

# A log that already holds an entry of an earlier build.
earlier='513950800#2024-03-07--09:05:00#A#bob#1001# compile /home/bob/tp1/tp1.adb (512 bytes)  ..   *OK*'
reset_log() {
  rm -rf "$log" "$incident"
  lines "$earlier" >"$log"
}

# Clock readings around each run, to check the time offset and date stamp of its entry.
run_start=
run_end=
timed_orvik() {
  run_start=$(date +%s)
  site_orvik "$@"
  run_end=$(date +%s)
}

# expect_log_entry SUFFIX: the log holds the earlier entry, then one entry whose run record
# begins with an offset and a date of the run's time, followed by SUFFIX exactly.
expect_log_entry() {
  local suffix=$1 first rest entry offset date t ok=0
  { IFS= read -r first; IFS= read -r -d '' rest; } <"$log"
  [ "$first" = "$earlier" ] || fail "the earlier log content was not kept: [$first]"
  entry=$rest
  if [[ $entry =~ ^(-?[0-9]+)#([0-9]{4}-[0-9]{2}-[0-9]{2}--[0-9]{2}:[0-9]{2}:[0-9]{2})# ]]; then
    offset=${BASH_REMATCH[1]}
    date=${BASH_REMATCH[2]}
    # time(2) reads the kernel's coarse clock, which may still be in the second before the one
    # `date` read just before the run: the run's seconds begin one earlier.
    [ "$offset" -ge $((run_start - 1 - 1195851500)) ] && [ "$offset" -le $((run_end - 1195851500)) ] ||
      fail "time offset $offset is not that of the run ($((run_start - 1195851500)) to $((run_end - 1195851500)))"
    for t in $(seq "$((run_start - 1))" "$run_end"); do
      [ "$date" = "$(env -i date -d "@$t" +%Y-%m-%d--%H:%M:%S)" ] && ok=1
    done
    [ $ok -eq 1 ] || fail "date stamp $date is not the local time of the run"
    printf '%s' "${entry#"${BASH_REMATCH[0]}"}" >"$case_dir/entry"
    expect_text 'log entry after the offset and date' "$suffix" "$case_dir/entry"
  else
    fail "the log entry does not begin with an offset and a date: [$entry]"
  fi
}

begin_case 'a program using two library packages compiles, links and runs; its whole entry is logged'
student_home
reset_log
mkdir "$case_dir/td 1"
cat >"$case_dir/td 1/prog.adb" <<'ADA'
with Tarvo;
with Formes;
procedure Prog is
   Inutile : Integer;
begin
   Tarvo.Ecrire ("double de 21 :" & Integer'Image (Tarvo.Double (21)));
   Formes.Carre (3);
end Prog;
ADA
size=$(stat -c %s "$case_dir/td 1/prog.adb")
search_path="${root}dessin/:${root}tarvo/:"
# The same command run by hand in a copy, with the same search path: orvik adds nothing after it.
mkdir "$case_dir/ref"
cp "$case_dir/td 1/prog.adb" "$case_dir/ref/"
(cd "$case_dir/ref" && exec env -i PATH="$e2e_path" HOME="$case_home" USER=alice ADA_INCLUDE_PATH="$search_path" \
  ADA_OBJECTS_PATH="$search_path" sh -c "$(compile_command prog-exe prog.adb)") >"$case_dir/ref.out" 2>"$case_dir/ref.err"
ref_status=$?
timed_orvik "$case_dir" ORVIK_SOURCE='td 1/prog.adb' ORVIK_VERIFS=1
expect_status 0
[ "$ref_status" -eq 0 ] || fail "the command run by hand failed with $ref_status"
capture expected eval 'orvik_header "$case_dir"; lines "[orvik] acteurs utilises : Formes Tarvo " \
  "[orvik] $(compile_command prog-exe prog.adb)" "[orvik] ADA_INCLUDE_PATH = $search_path"; cat "$case_dir/ref.out"'
expect_text 'standard output' "$expected" "$case_dir/out"
capture expected cat "$case_dir/ref.err"
expect_text 'standard error' "$expected" "$case_dir/err"
# The site script's switch reached the compiler: it echoes it, and the warning it enables shows.
grep -q -e '-c -gnatwa prog\.adb$' "$case_dir/err" || fail 'the site script output is not on the compile command'
grep -q 'prog.adb:4:04: warning: variable "Inutile" is never read' "$case_dir/err" ||
  fail 'the warning switch from the site script did not take effect'
# The library was linked from its own directories, neither copied nor rebuilt.
[ "$(cd "$case_dir/td 1" && ls -A | LC_ALL=C sort | tr '\n' ' ')" = 'prog-exe prog.adb prog.ali prog.o ' ] ||
  fail "td 1 holds: $(ls -A "$case_dir/td 1")"
[ "$(cd "$sources" && ls -lR)" = "$library_listing" ] || fail 'the library directories were changed'
if [ -x "$case_dir/td 1/prog-exe" ]; then
  "$case_dir/td 1/prog-exe" >"$case_dir/run.out" 2>&1
  expect_text 'what prog-exe prints' "$(lines 'double de 21 : 42' 'carre de cote 3 : 9')"$'\n' "$case_dir/run.out"
else
  fail 'no prog-exe'
fi
expect_log_entry "C#alice#$uid# compile $(cd "$case_dir/td 1" && pwd -P)/prog.adb ($size bytes) formes, tarvo ..   *OK*"$'\n'
[ ! -e "$incident" ] || fail "an incident was filed: $(cat "$incident")"
end_case

begin_case 'a compile error: status 4 and the entry ends with *ERREUR* 4'
student_home
reset_log
cat >"$case_dir/faux.adb" <<'ADA'
with Tarvo;
procedure Faux is
begin
   Tarvo.Absente;
end Faux;
ADA
size=$(stat -c %s "$case_dir/faux.adb")
timed_orvik "$case_dir" ORVIK_SOURCE=faux.adb
expect_status 4
capture expected eval 'orvik_header "$case_dir"; lines "[orvik] acteurs utilises : Tarvo " \
  "[orvik] $(compile_command faux-exe faux.adb)" "[orvik] ADA_INCLUDE_PATH = ${root}tarvo/:"'
expect_text 'standard output' "$expected" "$case_dir/out"
grep -q '^faux.adb:4:' "$case_dir/err" || fail "gnatmake reported no error on line 4"
expect_log_entry "C#alice#$uid# compile $(cd "$case_dir" && pwd -P)/faux.adb ($size bytes) tarvo ..   *ERREUR* 4"$'\n'
end_case

begin_case 'the group, login and size fallbacks: no group file, empty USER, missing source'
reset_log
timed_orvik "$case_dir" USER= ORVIK_SOURCE=absent.adb ORVIK_VERIFS=1
expect_status 4
expect_log_entry "Zinconnus##$uid# compile $(cd "$case_dir" && pwd -P)/absent.adb (-1 bytes)  ..   *ERREUR* 4"$'\n'
end_case

begin_case 'no USER, no terminal and no password entry: the login is the decimal uid'
# A uid that the password database does not know, in a new session without a controlling terminal.
stranger=54321
if getent passwd "$stranger" >/dev/null || [ "$(id -u)" -ne 0 ]; then
  printf 'skipped: needs root and a uid without a password entry\n'
else
  reset_log
  chmod 755 "$e2e_root"
  chmod 777 "$case_dir"
  chmod 666 "$log"
  timed_orvik "$case_dir" ORVIK_SOURCE=absent.adb -- env -u USER setsid -w \
    setpriv --reuid=$stranger --regid=$stranger --clear-groups
  expect_status 4
  expect_log_entry "Zinconnus#$stranger#$stranger# compile $(cd "$case_dir" && pwd -P)/absent.adb (-1 bytes)  ..   *ERREUR* 4"$'\n'
fi
end_case

begin_case 'the source size is that of the file a symbolic link leads to, -1 when it leads nowhere'
student_home
mkdir "$case_dir/ailleurs"
printf -- '-- Rien a faire.\nprocedure Lien is\nbegin\n   null;\nend Lien;\n' >"$case_dir/ailleurs/vrai.adb"
ln -s ailleurs/vrai.adb "$case_dir/lien.adb"
ln -s ailleurs/absent.adb "$case_dir/mort.adb"
dir=$(cd "$case_dir" && pwd -P)
reset_log
timed_orvik "$case_dir" ORVIK_SOURCE=lien.adb ORVIK_VERIFS=1
expect_status 0
expect_log_entry "C#alice#$uid# compile $dir/lien.adb ($(stat -L -c %s "$case_dir/lien.adb") bytes)  ..   *OK*"$'\n'
reset_log
timed_orvik "$case_dir" ORVIK_SOURCE=mort.adb ORVIK_VERIFS=1
expect_status 4
expect_log_entry "C#alice#$uid# compile $dir/mort.adb (-1 bytes)  ..   *ERREUR* 4"$'\n'
end_case

begin_case 'runs that stop before compiling: the show_and_log messages are logged, nothing else'
student_home
printf 'with Tarvo_Text_IO;\nprocedure Faute is\nbegin\n   null;\nend Faute;\n' >"$case_dir/faute.adb"
printf 'procedure Faute2 is\n   X : Integer;\n   procedure P is begin null; end P;\nbegin\n   null;\nend Faute2;\n' \
  >"$case_dir/faute2.adb"
# ORVIK_SOURCE (or "unset")|what the log receives after the earlier entry (\n: a line end)
while IFS='|' read -r source logged; do
  reset_log
  if [ "$source" = unset ]; then
    site_orvik "$case_dir" ORVIK_VERIFS=1
  else
    site_orvik "$case_dir" ORVIK_SOURCE="$source" ORVIK_VERIFS=1
  fi
  expect_status 1
  cp "$log" "$case_dir/log"
  expect_text "log after [$source]" "$earlier"$'\n'"${logged//\\n/$'\n'}" "$case_dir/log"
done <<'CASES'
unset|*** ORVIK version 0.82-mobile\n*** Erreur d'invocation de ORVIK.\n*** La variable d'environnement ORVIK_SOURCE n'est pas definie.\n
/nonexistent/x.adb|Erreur avec la commande cd /nonexistent\n
faute.ADB|*** Erreur : Le nom du fichier source 'faute.ADB' devrait se terminer par .adb\n
faute.adb|
faute2.adb|
CASES
end_case

begin_case 'no process can be started: status 99, an incident, the whole entry ending in *ERREUR* 99'
student_home
reset_log
printf 'procedure P is\nbegin\n   null;\nend P;\n' >"$case_dir/p.adb"
size=$(stat -c %s "$case_dir/p.adb")
# A limit of one process for the user running orvik leaves it unable to start the shell. The
# superuser is exempt from that limit, so it runs orvik as nobody, who must reach every file.
# A sanitizer build's leak checker needs a thread of its own at exit, which the limit forbids too.
chmod 755 "$e2e_root" "$case_dir"
chmod 644 "$case_home/.xdataz"
: >"$incident"
chmod 666 "$log" "$incident"
if [ "$(id -u)" -eq 0 ]; then
  entry_uid=65534
  timed_orvik "$case_dir" ORVIK_SOURCE=p.adb ASAN_OPTIONS=detect_leaks=0 -- setpriv --reuid=65534 --regid=65534 --clear-groups \
    /bin/bash -c 'ulimit -u 1 && exec "$0"'
else
  entry_uid=$uid
  timed_orvik "$case_dir" ORVIK_SOURCE=p.adb ASAN_OPTIONS=detect_leaks=0 -- /bin/bash -c 'ulimit -u 1 && exec "$0"'
fi
expect_status 99
capture expected eval 'orvik_header "$case_dir"; lines "[orvik] $(compile_command p-exe p.adb)" \
  "[orvik] ADA_INCLUDE_PATH = "'
expect_text 'standard output' "$expected" "$case_dir/out"
expect_text 'standard error' '' "$case_dir/err"
cp "$incident" "$case_dir/incident"
expect_text 'incident file' "$(lines '_ARGH_  :  cannot start /bin/sh: Resource temporarily unavailable')"$'\n' \
  "$case_dir/incident"
expect_log_entry "C#alice#$entry_uid# compile $(cd "$case_dir" && pwd -P)/p.adb ($size bytes)  ..   *ERREUR* 99"$'\n'
end_case

begin_case 'the image library: its object and -ljpeg linked once after the site script'"'"'s -largs; the program runs'
student_home
reset_log
# The image group's directory: package Image and its child Image.Pixels, compiled there, and the
# prebuilt object the catalogue links, a small C file calling the JPEG library.
mkdir -p "$sources/image"
cat >"$sources/image/image.ads" <<'ADA'
package Image is
   function Version_Jpeg return Integer;
end Image;
ADA
cat >"$sources/image/image.adb" <<'ADA'
package body Image is
   function C_Version return Integer;
   pragma Import (C, C_Version, "image_jpeg_version");
   function Version_Jpeg return Integer is
   begin
      return C_Version;
   end Version_Jpeg;
end Image;
ADA
cat >"$sources/image/image-pixels.ads" <<'ADA'
package Image.Pixels is
   function Largeur return Integer;
end Image.Pixels;
ADA
cat >"$sources/image/image-pixels.adb" <<'ADA'
package body Image.Pixels is
   function Largeur return Integer is
   begin
      return 640;
   end Largeur;
end Image.Pixels;
ADA
cat >"$sources/image/image_jpeg.c" <<'C'
#include <stdio.h>
#include <jpeglib.h>
/* The library's own version, read through a call into it so that -ljpeg is needed. */
int image_jpeg_version(void) {
  struct jpeg_error_mgr errors;
  return jpeg_std_error(&errors) == &errors ? JPEG_LIB_VERSION : -1;
}
C
if ! (cd "$sources/image" && gcc -c image_jpeg.c && gcc -c image.adb && gcc -c image-pixels.adb) >&2; then
  fail 'cannot compile the image library (is the JPEG library installed?)'
fi
chmod a-w "$sources"/image/*.ali
# A site script whose output ends with -largs, as a site's library-flags script does: the
# catalogue's link arguments then reach the linker.
printf '#!/bin/sh\necho "-cargs -gnatwa -largs"\n' >"$sources/no_unison_gtkadaconfig"
cat >"$case_dir/photo.adb" <<'ADA'
with Image; with Image.Pixels;
with Tarvo;
procedure Photo is
begin
   Tarvo.Ecrire ("jpeg" & Integer'Image (Image.Version_Jpeg) & " largeur" & Integer'Image (Image.Pixels.Largeur));
end Photo;
ADA
jpeg_version=$(printf '#include <stdio.h>\n#include <jpeglib.h>\nJPEG_LIB_VERSION\n' | gcc -E -P - | tail -n 1)
timed_orvik "$case_dir" ORVIK_SOURCE=photo.adb ORVIK_VERIFS=1
expect_status 0
capture expected eval 'orvik_header "$case_dir"; lines "[orvik] acteurs utilises : Tarvo Image Image " \
  "[orvik] gnatmake -o \"photo-exe\" \"photo.adb\" \`$site_script\`  -ljpeg \"${root}image/image_jpeg.o\" -largs -no-pie" \
  "[orvik] ADA_INCLUDE_PATH = ${root}tarvo/:${root}image/:"'
expect_text 'standard output' "$expected" "$case_dir/out"
# gnatmake passes what followed the site script's -largs to the linker, once.
grep -Eq -- "gnatlink.* photo\.ali -o photo-exe -ljpeg ${root}image/image_jpeg\.o -no-pie$" "$case_dir/err" ||
  fail "the link did not get the image library once: $(grep gnatlink "$case_dir/err")"
if [ -x "$case_dir/photo-exe" ]; then
  "$case_dir/photo-exe" >"$case_dir/run.out" 2>&1
  expect_text 'what photo-exe prints' "$(lines "jpeg $jpeg_version largeur 640")"$'\n' "$case_dir/run.out"
else
  fail "no photo-exe; gnatmake said: $(cat "$case_dir/err")"
fi
expect_log_entry "C#alice#$uid# compile $(cd "$case_dir" && pwd -P)/photo.adb ($(stat -c %s "$case_dir/photo.adb") bytes) tarvo, image, image ..   *OK*"$'\n'
printf '#!/bin/sh\necho "-cargs -gnatwa"\n' >"$sources/no_unison_gtkadaconfig"
end_case

finish_tests
