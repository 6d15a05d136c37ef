# The VS Code task of the README, as an editor runs it: orvik in the directory of the file
# being edited, with ORVIK_SOURCE naming it. Its problem matcher's regular expression, read
# from the README and applied by node (whose expressions are those of VS Code), must catch
# orvik's positioned messages and gnatmake's errors and warnings, with the right file,
# line, column and severity, and nothing else orvik or the shell prints.
source "$(dirname "$0")/lib.sh"

: "${ORVIK_SOURCE_TREE:?}"
readme=$ORVIK_SOURCE_TREE/README.md

# problems DIR OUTPUT: what the README's task would list for OUTPUT, one problem a line,
# as file|line|column|severity|message; each file must exist relative to DIR.
problems() {
  node - "$readme" "$1" "$2" <<'JS'
const fs = require('fs'), path = require('path');
const [readme, dir, output] = process.argv.slice(2);
const blocks = [...fs.readFileSync(readme, 'utf8').matchAll(/```json\n([\s\S]*?)```/g)];
const tasks = blocks.map(b => JSON.parse(b[1])).filter(j => j.tasks)[0];
if (!tasks) throw new Error('no tasks.json block in the README');
const task = tasks.tasks.find(t => t.command === 'orvik');
if (task.options.cwd !== '${fileDirname}' || task.options.env.ORVIK_SOURCE !== '${fileBasename}')
  throw new Error('the task does not run orvik in the file\'s directory on that file');
const matcher = task.problemMatcher, p = matcher.pattern, re = new RegExp(p.regexp);
if (JSON.stringify(matcher.fileLocation) !== '["relative","${fileDirname}"]')
  throw new Error('file names are not taken relative to the file\'s directory');
for (const line of fs.readFileSync(output, 'utf8').split('\n')) {
  const m = re.exec(line);
  if (!m) continue;
  const file = m[p.file];
  if (!fs.existsSync(path.join(dir, file))) throw new Error('no file ' + file + ' for: ' + line);
  console.log([file, m[p.line], m[p.column], m[p.severity] || matcher.severity, m[p.message]].join('|'));
}
JS
}

# builds NAME SOURCE EXPECTED: NAME.adb holding SOURCE, built as the task does, gives the
# EXPECTED problems.
builds() {
  local name=$1 source=$2 expected=$3
  begin_case "problems of $name.adb"
  mkdir "$case_dir/td"
  printf '%s\n' "$source" >"$case_dir/td/$name.adb"
  run_orvik --merged "$case_dir/td" ORVIK_SOURCE="$name.adb" ORVIK_VERIFS=1 -- "$ORVIK_BIN"
  if problems "$case_dir/td" "$case_dir/out" >"$case_dir/problems" 2>&1; then
    expect_text "the problems found in [$(cat "$case_dir/out")]" "$expected"$'\n' "$case_dir/problems"
  else
    fail "node: $(cat "$case_dir/problems")"
  fi
  end_case
}

builds struct "$(lines 'procedure Struct is' '   Total : Integer := 0;' '   procedure P is' '   begin' \
                       '      null;' '   end P;' 'begin' '   null;' 'end Struct;')" \
  "$(lines 'struct.adb|2|4|error|Les VARIABLES doivent etre definies dans un sous-programme ou juste avant le begin du programme principal.')"

builds bad "$(lines 'with Ada.Text_IO;' 'procedure Bad is' '   X : Integer := 1' 'begin' \
                    "   Ada.Text_IO.Put_Line (Integer'Image (X + Y));" 'end Bad;')" \
  "$(lines 'bad.adb|3|20|error|missing ";"' 'bad.adb|5|45|error|"Y" is undefined')"

builds warn "$(lines 'procedure Warn is' '   X : Integer;' 'begin' '   null;' 'end Warn;')" \
  "$(lines 'warn.adb|2|04|warning|variable "X" is never read and never assigned [-gnatwv]')"

builds typo "$(lines 'with Tarvo_Text_IO;' 'procedure Typo is' 'begin' '   null;' 'end Typo;')" \
  "$(lines "typo.adb|1|1|error|Vous avez mal ecrit le nom de l'acteur Tarvo. Verifier l'ecriture exacte dans le poly. ")"

finish_tests
