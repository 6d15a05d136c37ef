#include "analysis/checker.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "analysis/report.h"
#include "catalogue/settings.h"
#include "child_process.h"

namespace analysis {
namespace {

using test_support::run_in_child;

constexpr std::string_view k_file = "prog.adb";

// Position of line `line`, column `col` in prog.adb; lines are 100 bytes apart.
source_position at(std::int64_t line, std::int64_t col) {
  return source_position{k_file, line, (line - 1) * 100, (line - 1) * 100 + col - 1};
}

std::string render(const source_position& p) { return std::to_string(p.line) + ":" + std::to_string(column(p)); }

std::string render_list(const plist<std::string>& list) {
  std::string text = "[";
  for (const std::string& s : list) text += (text.size() > 1 ? " " : "") + s;
  return text + "]";
}

// One line for a record: "acteurs=[B A] open=[p mission1] main_seen=1 var=X@3:5".
std::string render(const scan_data& d) {
  return "acteurs=" + render_list(d.acteurs) + " open=" + render_list(d.open_blocks) +
         " main_seen=" + (d.main_seen ? "1" : "0") +
         " var=" + (d.main_variable ? d.main_variable->name + "@" + render(d.main_variable->position) : "-");
}

// One line for a state: its kind, its captures, then its data.
std::string render(const scan_state& s) {
  std::string text(state_name(s.kind));
  if (s.kind == state_kind::trad_var1 || s.kind == state_kind::trad_var2) {
    text += "(" + s.variable->name + "@" + render(s.variable->position) + ")";
  }
  if (s.kind == state_kind::trad_get_procname) text += s.is_procedure ? "(procedure)" : "(function)";
  return text + " " + render(s.data);
}

// Data with `open` innermost first, `main_seen` and an optional main variable.
scan_data data(std::initializer_list<const char*> open, bool main_seen = true, const char* var = nullptr,
               std::initializer_list<const char*> acteurs = {}) {
  scan_data d;
  std::vector<std::string> blocks(open.begin(), open.end());
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) d.open_blocks = d.open_blocks.push(*it);
  std::vector<std::string> names(acteurs.begin(), acteurs.end());
  for (auto it = names.rbegin(); it != names.rend(); ++it) d.acteurs = d.acteurs.push(*it);
  d.main_seen = main_seen;
  if (var != nullptr) d.main_variable = shared_value<variable_declaration>(variable_declaration{var, at(2, 3)});
  return d;
}

// Applies the transition of `state` with checks off; renders the next state, or names the exception.
std::string apply(const scan_state& state, std::string_view lexeme, token_kind kind, const source_position& p) {
  catalogue::checks_enabled = false;
  try {
    const scan_step step = ftapp(state)(lexeme, kind, p);
    if (render(step.data) != render(step.state.data)) return "step data differs from state data";
    return render(step.state);
  } catch (const Parse_error&) {
    return "Parse_error";
  } catch (const Abort&) {
    return "Abort";
  }
}

struct transition_case {
  const char* name;
  scan_state state;
  const char* lexeme;
  token_kind kind;
  const char* expected;
};

TEST(Checker, TransitionTable) {
  using enum token_kind;
  const source_position p = at(5, 7);
  const std::vector<transition_case> cases = {
      // trad_base
      {"ident at depth 1 starts a variable", trad_base(data({"mission1"})), "Total", Ident,
       "trad_var1(Total@5:7) acteurs=[] open=[mission1] main_seen=1 var=-"},
      {"ident at depth 0 stays", trad_base(data({})), "Total", Ident, "trad_base acteurs=[] open=[] main_seen=1 var=-"},
      {"ident at depth 2 stays", trad_base(data({"p", "mission1"})), "Total", Ident,
       "trad_base acteurs=[] open=[p mission1] main_seen=1 var=-"},
      {"ident spelled like a keyword is no keyword", trad_base(data({})), "end", Ident,
       "trad_base acteurs=[] open=[] main_seen=1 var=-"},
      {"with in any case", trad_base(data({})), "WiTh", Keyword, "trad_getact acteurs=[] open=[] main_seen=1 var=-"},
      {"end", trad_base(data({"mission1"})), "END", Keyword,
       "trad_getend acteurs=[] open=[mission1] main_seen=1 var=-"},
      {"declare pushes", trad_base(data({"mission1"})), "Declare", Keyword,
       "trad_base acteurs=[] open=[declare mission1] main_seen=1 var=-"},
      {"record pushes", trad_base(data({"mission1"}, true, "X")), "RECORD", Keyword,
       "trad_base acteurs=[] open=[record mission1] main_seen=1 var=X@2:3"},
      {"first procedure", trad_base(data({}, false)), "Procedure", Keyword,
       "trad_get_procname(procedure) acteurs=[] open=[] main_seen=1 var=-"},
      {"first function", trad_base(data({}, false)), "function", Keyword,
       "trad_get_procname(function) acteurs=[] open=[] main_seen=1 var=-"},
      {"procedure after the main one", trad_base(data({})), "procedure", Keyword, "Abort"},
      {"procedure in the main one", trad_base(data({"mission1"})), "procedure", Keyword,
       "trad_get_procname(procedure) acteurs=[] open=[mission1] main_seen=1 var=-"},
      {"function after a main variable", trad_base(data({"mission1"}, true, "X")), "function", Keyword, "Abort"},
      {"procedure at depth 2", trad_base(data({"declare", "mission1"})), "procedure", Keyword, "Abort"},
      {"other keyword stays", trad_base(data({"mission1"})), "begin", Keyword,
       "trad_base acteurs=[] open=[mission1] main_seen=1 var=-"},
      {"other kind stays", trad_base(data({"mission1"})), ";", Semicolon,
       "trad_base acteurs=[] open=[mission1] main_seen=1 var=-"},
      // trad_var1
      {"colon after the name", trad_var1("X", at(3, 4), data({"mission1"})), ":", Colon,
       "trad_var2(X@3:4) acteurs=[] open=[mission1] main_seen=1 var=-"},
      {"assignment hands the = back", trad_var1("X", at(3, 4), data({"mission1"})), "=", Other,
       "trad_base acteurs=[] open=[mission1] main_seen=1 var=-"},
      {"a keyword is handed back, not lost", trad_var1("X", at(3, 4), data({"mission1"})), "end", Keyword,
       "trad_getend acteurs=[] open=[mission1] main_seen=1 var=-"},
      {"a comma hands back and the next name starts over", trad_var1("A", at(3, 4), data({"mission1"})), ",", Comma,
       "trad_base acteurs=[] open=[mission1] main_seen=1 var=-"},
      {"an ident is handed back", trad_var1("A", at(3, 4), data({"mission1"})), "B", Ident,
       "trad_var1(B@5:7) acteurs=[] open=[mission1] main_seen=1 var=-"},
      // trad_var2
      {"type name sets the main variable", trad_var2("X", at(3, 4), data({"mission1"}, true, "Old")), "Integer", Ident,
       "trad_base acteurs=[] open=[mission1] main_seen=1 var=X@3:4"},
      {"constant is handed back", trad_var2("X", at(3, 4), data({"mission1"})), "constant", Keyword,
       "trad_base acteurs=[] open=[mission1] main_seen=1 var=-"},
      {"a handed back procedure takes the subprogram rule", trad_var2("X", at(3, 4), data({"mission1"})), "procedure",
       Keyword, "trad_get_procname(procedure) acteurs=[] open=[mission1] main_seen=1 var=-"},
      // trad_get_procname
      {"first subprogram a function", trad_get_procname(false, data({})), "F", Ident, "Abort"},
      {"first procedure's name, lower-cased", trad_get_procname(true, data({})), "Mission1", Ident,
       "trad_getis acteurs=[] open=[mission1] main_seen=1 var=-"},
      {"nested function's name", trad_get_procname(false, data({"mission1"})), "Carre_DE", Ident,
       "trad_base acteurs=[] open=[carre_de mission1] main_seen=1 var=-"},
      {"access to procedure", trad_get_procname(true, data({"mission1"})), ";", Semicolon, "Parse_error"},
      {"operator function", trad_get_procname(false, data({"mission1"})), "\"+\"", String_literal, "Parse_error"},
      {"keyword after procedure", trad_get_procname(true, data({})), "is", Keyword, "Parse_error"},
      // trad_getis
      {"parameters of the main procedure", trad_getis(data({"mission1"})), "(", Left_paren, "Abort"},
      {"is is handed back", trad_getis(data({"mission1"})), "is", Keyword,
       "trad_base acteurs=[] open=[mission1] main_seen=1 var=-"},
      {"an ident is handed back", trad_getis(data({"main"})), "X", Ident,
       "trad_var1(X@5:7) acteurs=[] open=[main] main_seen=1 var=-"},
      // trad_getend
      {"end record closes a record", trad_getend(data({"record", "mission1"})), "Record", Keyword,
       "trad_base acteurs=[] open=[mission1] main_seen=1 var=-"},
      {"end record closing a procedure", trad_getend(data({"mission1"})), "record", Keyword, "Parse_error"},
      {"end record with nothing open", trad_getend(data({})), "record", Keyword, "Parse_error"},
      {"end if", trad_getend(data({"mission1"})), "IF", Keyword,
       "trad_base acteurs=[] open=[mission1] main_seen=1 var=-"},
      {"end loop with nothing open", trad_getend(data({})), "loop", Keyword,
       "trad_base acteurs=[] open=[] main_seen=1 var=-"},
      {"end name, compared lower-cased", trad_getend(data({"mission1"})), "MISSION1", Ident,
       "trad_base acteurs=[] open=[] main_seen=1 var=-"},
      {"end of another name", trad_getend(data({"p", "mission1"})), "Mission1", Ident, "Parse_error"},
      {"end name of a declare block", trad_getend(data({"declare", "mission1"})), "Bloc", Ident, "Parse_error"},
      {"end name with nothing open", trad_getend(data({})), "Mission1", Ident, "Parse_error"},
      {"end; of a declare block", trad_getend(data({"declare", "mission1"})), ";", Semicolon,
       "trad_base acteurs=[] open=[mission1] main_seen=1 var=-"},
      {"end; of a procedure", trad_getend(data({"mission1"})), ";", Semicolon, "Abort"},
      {"end; with nothing open", trad_getend(data({})), ";", Semicolon, "Abort"},
      {"end followed by other", trad_getend(data({"mission1"})), ")", Other, "Parse_error"},
      {"end followed by a number", trad_getend(data({"mission1"})), "1", Number, "Parse_error"},
      // trad_getact
      {"name as written, in front", trad_getact(data({}, false, nullptr, {"Foo"})), "Ada.Text_IO", Ident,
       "trad_getact acteurs=[Ada.Text_IO Foo] open=[] main_seen=0 var=-"},
      {"duplicate kept", trad_getact(data({}, false, nullptr, {"Foo"})), "Foo", Ident,
       "trad_getact acteurs=[Foo Foo] open=[] main_seen=0 var=-"},
      {"comma stays", trad_getact(data({}, false, nullptr, {"Foo"})), ",", Comma,
       "trad_getact acteurs=[Foo] open=[] main_seen=0 var=-"},
      {"semicolon stays", trad_getact(data({}, false, nullptr, {"Foo"})), ";", Semicolon,
       "trad_getact acteurs=[Foo] open=[] main_seen=0 var=-"},
      {"use is handed back", trad_getact(data({}, false, nullptr, {"Foo"})), "use", Keyword,
       "trad_base acteurs=[Foo] open=[] main_seen=0 var=-"},
      {"with is handed back", trad_getact(data({}, false, nullptr, {"Foo"})), "with", Keyword,
       "trad_getact acteurs=[Foo] open=[] main_seen=0 var=-"},
      {"procedure is handed back", trad_getact(data({}, false, nullptr, {"Foo"})), "procedure", Keyword,
       "trad_get_procname(procedure) acteurs=[Foo] open=[] main_seen=1 var=-"},
  };
  for (const transition_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(apply(c.state, c.lexeme, c.kind, p), c.expected);
  }
}

struct message_case {
  const char* name;
  scan_state state;
  const char* lexeme;
  token_kind kind;
  const char* expected;
};

TEST(Checker, MessagesWithChecksOn) {
  using enum token_kind;
  const source_position p = at(5, 7);
  const std::vector<message_case> cases = {
      {"1: procedure after the main one", trad_base(data({})), "PROCEDURE", Keyword,
       "prog.adb:5:7: Cette procedure n'est pas bien placee. Voir la STRUCTURE d'un programme Ada, page 4 du "
       "manuel.\n"},
      {"1: function after the main one", trad_base(data({})), "Function", Keyword,
       "prog.adb:5:7: Cette function n'est pas bien placee. Voir la STRUCTURE d'un programme Ada, page 4 du "
       "manuel.\n"},
      {"2: at the variable, not at the keyword", trad_base(data({"mission1"}, true, "Compteur")), "procedure", Keyword,
       "prog.adb:2:3: Les VARIABLES doivent etre definies dans un sous-programme ou juste avant le begin du "
       "programme principal.\n"},
      {"3: inside a nested subprogram", trad_base(data({"trace_cercle", "mission1"})), "Procedure", Keyword,
       "prog.adb:5:7: Cette procedure se situe dans le sous-programme Trace_cercle. Un sous-programme ne doit pas "
       "se situer dans un autre sous-programme (en 1ere annee en tout cas).\n"},
      {"3: inside a declare block", trad_base(data({"declare", "mission1"})), "function", Keyword,
       "prog.adb:5:7: Cette function se situe dans le sous-programme Declare. Un sous-programme ne doit pas se "
       "situer dans un autre sous-programme (en 1ere annee en tout cas).\n"},
      {"4: first subprogram a function", trad_get_procname(false, data({})), "F", Ident,
       "prog.adb:5:7: Le programme doit commencer par 'procedure Mission1 is ...'. Voir la STRUCTURE d'un "
       "programme Ada, page 4 du manuel.\n"},
      {"5: main procedure with parameters", trad_getis(data({"mission1"})), "(", Left_paren,
       "prog.adb:5:7: La premiere procedure du programme doit etre SANS ARGUMENT : 'procedure Mission1 is ...'. "
       "Voir la STRUCTURE d'un programme Ada, page 4 du manuel.\n"},
      {"6: end; of a procedure", trad_getend(data({"mission1"})), ";", Semicolon,
       "prog.adb:5:7: missing identifier.\n"},
      {"6: end; with nothing open", trad_getend(data({})), ";", Semicolon, "prog.adb:5:7: missing identifier.\n"},
  };
  for (const message_case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto outcome = run_in_child([&] {
      catalogue::checks_enabled = true;
      try {
        (void)ftapp(c.state)(c.lexeme, c.kind, p);
      } catch (...) {
        std::_Exit(3);
      }
    });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, c.expected);
    EXPECT_EQ(outcome.out, "");
  }
}

TEST(Checker, TransitionsLeaveTheirInputsUnchanged) {
  const scan_state start = trad_base(data({"mission1"}, true, "X", {"Foo"}));
  const std::string before = render(start);
  const scan_step pushed = ftapp(start)("declare", token_kind::Keyword, at(1, 1));
  const scan_step popped = ftapp(trad_getend(pushed.data))(";", token_kind::Semicolon, at(1, 1));
  EXPECT_EQ(render(start), before);
  EXPECT_EQ(render(pushed.data), "acteurs=[Foo] open=[declare mission1] main_seen=1 var=X@2:3");
  EXPECT_EQ(render(popped.data), "acteurs=[Foo] open=[mission1] main_seen=1 var=X@2:3");
}

TEST(Checker, InitialStateIsTheRestingStateOfEmptyData) {
  EXPECT_EQ(render(initial_state()), "trad_base acteurs=[] open=[] main_seen=0 var=-");
  EXPECT_EQ(&initial_state(), &initial_state());
}

}  // namespace
}  // namespace analysis
