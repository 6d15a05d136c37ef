/*
 * Tests the structural checker's token-by-token state machine in three ways: a table of single
 * transitions, the positioned message each fault gives with checks on, and agreement with a
 * separate reference checker on random programs. Helpers build positions, data and states and
 * render them as one-line strings, so each case is compared as text. The reference namespace
 * reimplements the transitions with immutable data, and its scan drives them over the lexer's
 * tokens. The random test lexes each program once for the reference, then runs scan_tokens twice
 * on fresh buffers: once with checks on and once with checks off.
 */
#include "analysis/checker.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "analysis/lexer.h"
#include "analysis/scan.h"
#include "analysis/structural_fault.h"

namespace analysis {
namespace {

// File name placed in every position, so each expected message starts with "prog.adb:".
constexpr std::string_view k_file = "prog.adb";

// Position of line `line`, column `col` in prog.adb; lines are 100 bytes apart.
source_position at(std::int64_t line, std::int64_t col) {
  // The last two fields are byte offsets of the line start and of the column. For at(5, 7) they
  // are 400 and 406, which the tests render back as 5:7.
  return source_position{k_file, line, (line - 1) * 100, (line - 1) * 100 + col - 1};
}

// The column comes from column(p), not from a stored field, so a wrong offset in at() shows up in
// every rendered position.
std::string render(const source_position& p) { return std::to_string(p.line) + ":" + std::to_string(column(p)); }

// "[a b c]" for `names` in the order given.
std::string render_list(const std::vector<std::string_view>& names) {
  std::string text = "[";
  // A space goes before a name only once something follows the opening bracket, so "[a b c]" has
  // no leading or trailing blank.
  for (const std::string_view s : names) text += (text.size() > 1 ? " " : "") + std::string(s);
  return text + "]";
}

// A list shown innermost (or most recent) first, as the messages and the returned actors see it.
std::string render_newest_first(const name_list& list) {
  // name_list iterates oldest or outermost first, as data() fills it. Copying into a vector and
  // reversing gives the newest-first order the expected strings use.
  std::vector<std::string_view> names(list.begin(), list.end());
  return render_list({names.rbegin(), names.rend()});
}

// One line for a record: "actors=[B A] open=[p mission1] main_seen=1 var=X@3:5".
std::string render(const scan_data& d) {
  // The main variable shows as name@line:column, or "-" when none is set.
  return "actors=" + render_newest_first(d.actors) + " open=" + render_newest_first(d.open_blocks) +
         " main_seen=" + (d.main_seen ? "1" : "0") +
         " var=" + (d.main_variable ? d.main_variable->name + "@" + render(d.main_variable->position) : "-");
}

// One line for a state: its kind, its captures, then its data.
std::string render(const scan_state& s) {
  std::string text(state_name(s.kind));
  // Only these two kinds carry a meaningful captured variable, and only reading_subprogram_name
  // uses is_procedure, so other states print just their name.
  if (s.kind == state_kind::after_variable || s.kind == state_kind::after_variable_colon) {
    text += "(" + s.variable.name + "@" + render(s.variable.position) + ")";
  }
  if (s.kind == state_kind::reading_subprogram_name) text += s.is_procedure ? "(procedure)" : "(function)";
  return text + " " + render(s.data);
}

// Data with `open` innermost first, `main_seen`, an optional main variable and `actors` most recent first.
scan_data data(std::initializer_list<const char*> open, bool main_seen = true, const char* var = nullptr,
               std::initializer_list<const char*> actors = {}) {
  scan_data d;
  const std::vector<std::string_view> blocks(open.begin(), open.end());
  // Pushing in reverse makes the first name listed the innermost block. For data({"p",
  // "mission1"}), mission1 is pushed before p and renders back as [p mission1].
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) d.open_blocks.push_back(*it);
  const std::vector<std::string_view> names(actors.begin(), actors.end());
  for (auto it = names.rbegin(); it != names.rend(); ++it) d.actors.push_back(*it);
  d.main_seen = main_seen;
  // A main variable is always placed at 2:3, which is the position message 2 must point to.
  if (var != nullptr) d.main_variable = variable_declaration{var, at(2, 3)};
  return d;
}

// Applies the token to a copy of `state` with checks off; renders the state it becomes, or names
// the exception, after checking that a step that throws leaves the data as it was.
std::string apply(const scan_state& state, std::string_view lexeme, token_kind kind, const source_position& p) {
  // Works on a copy so the case's state stays intact. With checks off, a step that gives a
  // numbered message with checks on shows here as Abort, as the paired cases in the two tables
  // show.
  scan_state s = state;
  const std::string before = render(state.data);
  try {
    apply_token(s, lexeme, kind, p, false);
    return render(s);
  } catch (const Parse_error&) {
    // Comparing the data before and after guarantees that a throwing step leaves the record as it
    // was, for both exception types.
    return render(s.data) == before ? "Parse_error" : "Parse_error, data changed: " + render(s.data);
  } catch (const Abort&) {
    return render(s.data) == before ? "Abort" : "Abort, data changed: " + render(s.data);
  }
}

struct transition_case {
  const char* name;
  scan_state state;
  const char* lexeme;
  token_kind kind;
  const char* expected;
};

// Each case applies one token at 5:7 to a prepared state. A handed-back token is reapplied from
// resting, so its expected state is the one resting would reach on that token.
TEST(Checker, TransitionTable) {
  using enum token_kind;
  // New captures therefore render @5:7, while variables preset by a case render @3:4 or @2:3,
  // which tells the two apart.
  const source_position p = at(5, 7);
  const std::vector<transition_case> cases = {
      // resting
      {"ident at depth 1 starts a variable", resting(data({"mission1"})), "Total", Ident,
       "after_variable(Total@5:7) actors=[] open=[mission1] main_seen=1 var=-"},
      {"ident at depth 0 stays", resting(data({})), "Total", Ident, "resting actors=[] open=[] main_seen=1 var=-"},
      {"ident at depth 2 stays", resting(data({"p", "mission1"})), "Total", Ident,
       "resting actors=[] open=[p mission1] main_seen=1 var=-"},
      {"ident spelled like a keyword is no keyword", resting(data({})), "end", Ident,
       "resting actors=[] open=[] main_seen=1 var=-"},
      {"with in any case", resting(data({})), "WiTh", Keyword,
       "reading_with_clause actors=[] open=[] main_seen=1 var=-"},
      {"end", resting(data({"mission1"})), "END", Keyword, "after_end actors=[] open=[mission1] main_seen=1 var=-"},
      {"declare pushes", resting(data({"mission1"})), "Declare", Keyword,
       "resting actors=[] open=[declare mission1] main_seen=1 var=-"},
      {"record pushes", resting(data({"mission1"}, true, "X")), "RECORD", Keyword,
       "resting actors=[] open=[record mission1] main_seen=1 var=X@2:3"},
      {"first procedure", resting(data({}, false)), "Procedure", Keyword,
       "reading_subprogram_name(procedure) actors=[] open=[] main_seen=1 var=-"},
      {"first function", resting(data({}, false)), "function", Keyword,
       "reading_subprogram_name(function) actors=[] open=[] main_seen=1 var=-"},
      {"procedure after the main one", resting(data({})), "procedure", Keyword, "Abort"},
      {"procedure in the main one", resting(data({"mission1"})), "procedure", Keyword,
       "reading_subprogram_name(procedure) actors=[] open=[mission1] main_seen=1 var=-"},
      {"function after a main variable", resting(data({"mission1"}, true, "X")), "function", Keyword, "Abort"},
      {"procedure at depth 2", resting(data({"declare", "mission1"})), "procedure", Keyword, "Abort"},
      {"other keyword stays", resting(data({"mission1"})), "begin", Keyword,
       "resting actors=[] open=[mission1] main_seen=1 var=-"},
      {"keyword of a checked length stays", resting(data({"mission1"})), "ELSE", Keyword,
       "resting actors=[] open=[mission1] main_seen=1 var=-"},
      {"other kind stays", resting(data({"mission1"})), ";", Semicolon,
       "resting actors=[] open=[mission1] main_seen=1 var=-"},
      // after_variable
      {"colon after the name", after_variable("X", at(3, 4), data({"mission1"})), ":", Colon,
       "after_variable_colon(X@3:4) actors=[] open=[mission1] main_seen=1 var=-"},
      {"assignment hands the = back", after_variable("X", at(3, 4), data({"mission1"})), "=", Other,
       "resting actors=[] open=[mission1] main_seen=1 var=-"},
      {"a keyword is handed back, not lost", after_variable("X", at(3, 4), data({"mission1"})), "end", Keyword,
       "after_end actors=[] open=[mission1] main_seen=1 var=-"},
      {"a comma hands back and the next name starts over", after_variable("A", at(3, 4), data({"mission1"})), ",",
       Comma, "resting actors=[] open=[mission1] main_seen=1 var=-"},
      {"an ident is handed back", after_variable("A", at(3, 4), data({"mission1"})), "B", Ident,
       "after_variable(B@5:7) actors=[] open=[mission1] main_seen=1 var=-"},
      // after_variable_colon
      {"type name sets the main variable", after_variable_colon("X", at(3, 4), data({"mission1"}, true, "Old")),
       "Integer", Ident, "resting actors=[] open=[mission1] main_seen=1 var=X@3:4"},
      {"constant is handed back", after_variable_colon("X", at(3, 4), data({"mission1"})), "constant", Keyword,
       "resting actors=[] open=[mission1] main_seen=1 var=-"},
      {"a handed back procedure takes the subprogram rule", after_variable_colon("X", at(3, 4), data({"mission1"})),
       "procedure", Keyword, "reading_subprogram_name(procedure) actors=[] open=[mission1] main_seen=1 var=-"},
      {"a handed back procedure may fault", after_variable_colon("X", at(3, 4), data({"mission1"}, true, "Old")),
       "procedure", Keyword, "Abort"},
      // reading_subprogram_name
      {"first subprogram a function", reading_subprogram_name(false, data({})), "F", Ident, "Abort"},
      {"first procedure's name, lower-cased", reading_subprogram_name(true, data({})), "Mission1", Ident,
       "after_main_name actors=[] open=[mission1] main_seen=1 var=-"},
      {"nested function's name", reading_subprogram_name(false, data({"mission1"})), "Carre_DE", Ident,
       "resting actors=[] open=[carre_de mission1] main_seen=1 var=-"},
      {"access to procedure", reading_subprogram_name(true, data({"mission1"})), ";", Semicolon, "Parse_error"},
      {"operator function", reading_subprogram_name(false, data({"mission1"})), "\"+\"", String_literal, "Parse_error"},
      {"keyword after procedure", reading_subprogram_name(true, data({})), "is", Keyword, "Parse_error"},
      // after_main_name
      {"parameters of the main procedure", after_main_name(data({"mission1"})), "(", Left_paren, "Abort"},
      {"is is handed back", after_main_name(data({"mission1"})), "is", Keyword,
       "resting actors=[] open=[mission1] main_seen=1 var=-"},
      {"an ident is handed back", after_main_name(data({"main"})), "X", Ident,
       "after_variable(X@5:7) actors=[] open=[main] main_seen=1 var=-"},
      // after_end
      {"end record closes a record", after_end(data({"record", "mission1"})), "Record", Keyword,
       "resting actors=[] open=[mission1] main_seen=1 var=-"},
      {"end record closing a procedure", after_end(data({"mission1"})), "record", Keyword, "Parse_error"},
      {"end record with nothing open", after_end(data({})), "record", Keyword, "Parse_error"},
      {"end if", after_end(data({"mission1"})), "IF", Keyword, "resting actors=[] open=[mission1] main_seen=1 var=-"},
      {"end loop with nothing open", after_end(data({})), "loop", Keyword,
       "resting actors=[] open=[] main_seen=1 var=-"},
      {"end name, compared lower-cased", after_end(data({"mission1"})), "MISSION1", Ident,
       "resting actors=[] open=[] main_seen=1 var=-"},
      {"end of another name", after_end(data({"p", "mission1"})), "Mission1", Ident, "Parse_error"},
      {"end name of a declare block", after_end(data({"declare", "mission1"})), "Bloc", Ident, "Parse_error"},
      {"end name with nothing open", after_end(data({})), "Mission1", Ident, "Parse_error"},
      {"end; of a declare block", after_end(data({"declare", "mission1"})), ";", Semicolon,
       "resting actors=[] open=[mission1] main_seen=1 var=-"},
      {"end; of a procedure", after_end(data({"mission1"})), ";", Semicolon, "Abort"},
      {"end; with nothing open", after_end(data({})), ";", Semicolon, "Abort"},
      {"end followed by other", after_end(data({"mission1"})), ")", Other, "Parse_error"},
      {"end followed by a number", after_end(data({"mission1"})), "1", Number, "Parse_error"},
      // reading_with_clause
      {"name as written, in front", reading_with_clause(data({}, false, nullptr, {"Foo"})), "Ada.Text_IO", Ident,
       "reading_with_clause actors=[Ada.Text_IO Foo] open=[] main_seen=0 var=-"},
      {"duplicate kept", reading_with_clause(data({}, false, nullptr, {"Foo"})), "Foo", Ident,
       "reading_with_clause actors=[Foo Foo] open=[] main_seen=0 var=-"},
      {"comma stays", reading_with_clause(data({}, false, nullptr, {"Foo"})), ",", Comma,
       "reading_with_clause actors=[Foo] open=[] main_seen=0 var=-"},
      {"semicolon stays", reading_with_clause(data({}, false, nullptr, {"Foo"})), ";", Semicolon,
       "reading_with_clause actors=[Foo] open=[] main_seen=0 var=-"},
      {"use is handed back", reading_with_clause(data({}, false, nullptr, {"Foo"})), "use", Keyword,
       "resting actors=[Foo] open=[] main_seen=0 var=-"},
      {"with is handed back", reading_with_clause(data({}, false, nullptr, {"Foo"})), "with", Keyword,
       "reading_with_clause actors=[Foo] open=[] main_seen=0 var=-"},
      {"procedure is handed back", reading_with_clause(data({}, false, nullptr, {"Foo"})), "procedure", Keyword,
       "reading_subprogram_name(procedure) actors=[Foo] open=[] main_seen=1 var=-"},
  };
  for (const transition_case& c : cases) {
    // The case name is attached to any failure, and EXPECT_EQ lets the loop go on, so one run
    // reports every failing case.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(apply(c.state, c.lexeme, c.kind, p), c.expected);
  }
}

struct message_case {
  const char* name;
  scan_state state;
  const char* lexeme;
  token_kind kind;
  int number;
  const char* expected;
};

// With checks on, each case must throw structural_fault carrying the number and the full
// positioned text, including the trailing newline.
TEST(Checker, MessagesWithChecksOn) {
  using enum token_kind;
  const source_position p = at(5, 7);
  const std::vector<message_case> cases = {
      {"1: procedure after the main one", resting(data({})), "PROCEDURE", Keyword, 1,
       "prog.adb:5:7: Cette procedure n'est pas bien placee. Voir la STRUCTURE d'un programme Ada, page 4 du "
       "manuel.\n"},
      {"1: function after the main one", resting(data({})), "Function", Keyword, 1,
       "prog.adb:5:7: Cette function n'est pas bien placee. Voir la STRUCTURE d'un programme Ada, page 4 du "
       "manuel.\n"},
      {"2: at the variable, not at the keyword", resting(data({"mission1"}, true, "Compteur")), "procedure", Keyword, 2,
       "prog.adb:2:3: Les VARIABLES doivent etre definies dans un sous-programme ou juste avant le begin du "
       "programme principal.\n"},
      {"3: inside a nested subprogram", resting(data({"trace_cercle", "mission1"})), "Procedure", Keyword, 3,
       "prog.adb:5:7: Cette procedure se situe dans le sous-programme Trace_cercle. Un sous-programme ne doit pas "
       "se situer dans un autre sous-programme (en 1ere annee en tout cas).\n"},
      {"3: inside a declare block", resting(data({"declare", "mission1"})), "function", Keyword, 3,
       "prog.adb:5:7: Cette function se situe dans le sous-programme Declare. Un sous-programme ne doit pas se "
       "situer dans un autre sous-programme (en 1ere annee en tout cas).\n"},
      {"4: first subprogram a function", reading_subprogram_name(false, data({})), "F", Ident, 4,
       "prog.adb:5:7: Le programme doit commencer par 'procedure Mission1 is ...'. Voir la STRUCTURE d'un "
       "programme Ada, page 4 du manuel.\n"},
      {"5: main procedure with parameters", after_main_name(data({"mission1"})), "(", Left_paren, 5,
       "prog.adb:5:7: La premiere procedure du programme doit etre SANS ARGUMENT : 'procedure Mission1 is ...'. "
       "Voir la STRUCTURE d'un programme Ada, page 4 du manuel.\n"},
      {"6: end; of a procedure", after_end(data({"mission1"})), ";", Semicolon, 6,
       "prog.adb:5:7: missing identifier.\n"},
      {"6: end; with nothing open", after_end(data({})), ";", Semicolon, 6, "prog.adb:5:7: missing identifier.\n"},
  };
  for (const message_case& c : cases) {
    SCOPED_TRACE(c.name);
    scan_state s = c.state;
    const std::string before = render(s.data);
    try {
      apply_token(s, c.lexeme, c.kind, p, true);
      // Reached only when apply_token returns normally. An Abort or Parse_error is not caught here
      // and propagates out of the test.
      ADD_FAILURE() << "no fault reported";
    } catch (const structural_fault& fault) {
      EXPECT_EQ(fault.message_number, c.number);
      EXPECT_EQ(positioned_message(fault), c.expected);
    }
    // Runs after both paths, so a fault that changed the data fails the case even when the message
    // is right.
    EXPECT_EQ(render(s.data), before);
  }
}

TEST(Checker, InitialStateIsTheRestingStateOfEmptyData) {
  // A default-built state is resting, with empty lists and main_seen false, so a scan starts
  // before any subprogram is seen.
  EXPECT_EQ(render(scan_state{}), "resting actors=[] open=[] main_seen=0 var=-");
}

// ---------------------------------------------------------------------------------------------
// A second checker written straight from the transition table, in the style of its description:
// immutable records and states, each transition returning a new pair, a hand back a call of
// resting's transition. It shares no code with the checker above but the lexer that feeds both.

namespace reference {

// Owns its strings and keeps the newest name at the front, the reverse of name_list's order.
struct data {
  std::vector<std::string> actors;       // most recent first
  std::vector<std::string> open_blocks;  // innermost first
  bool main_seen = false;
  std::optional<source_position> main_variable;
};

enum class kind { base, var1, var2, get_procname, getis, getend, getact };

// variable matters only for the two variable kinds and is_procedure only for get_procname. d is
// the data this state works on.
struct state {
  kind k = kind::base;
  source_position variable;
  bool is_procedure = false;
  data d;
};

// The data after the token, plus the next state, which carries that same data.
struct step {
  data d;
  state next;
};

// What ends the scan: a message (number and text at a position) or a silent end.
struct fault {
  // The full line is built as positioned_message builds it, so the two compare as whole strings.
  int number;
  std::string line;
};
// Ends the scan with no message and keeps the data from before the token.
struct silent_end {};

// Lower-cases ASCII letters only and leaves every other byte unchanged.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Always throws, so code after a call in transition runs only when the call's condition is false.
[[noreturn]] void message(int number, const source_position& p, const std::string& text) {
  throw fault{number, std::string(p.file_name) + ":" + std::to_string(p.line) + ":" + std::to_string(column(p)) + ": " +
                          text + "\n"};
}

// Both halves of the step hold the same data, and the state is the base kind that hand backs
// restart from.
step rest(const data& d) { return {d, state{kind::base, {}, false, d}}; }
step go(kind k, const data& d, bool is_procedure = false, source_position variable = {}) {
  return {d, state{k, variable, is_procedure, d}};
}
data pushed(data d, const std::string& block) {
  // Takes the data by value and inserts at the front, making the new block the innermost.
  d.open_blocks.insert(d.open_blocks.begin(), block);
  return d;
}
data popped(data d) {
  // Expects a non-empty list. Both callers check for a non-empty list first.
  d.open_blocks.erase(d.open_blocks.begin());
  return d;
}

const std::string k_see = "Voir la STRUCTURE d'un programme Ada, page 4 du manuel.";

step close_named_block(const data& d, const std::string& name) {
  // Closes only the innermost block, and only when the names match. With [p mission1] open, "end
  // Mission1" lowers to mission1, which is not p, so the scan ends silently.
  if (d.open_blocks.empty() || d.open_blocks.front() != name) throw silent_end{};
  return rest(popped(d));
}

step transition(const state& s, std::string_view lexeme, token_kind k, const source_position& p) {
  const data& d = s.d;
  const std::string w = lower(lexeme);
  // Reapplies the same token from the base kind with the current data, so the token that ends a
  // state is still acted on. The captured variable is dropped. Base never hands back, so this
  // recurses once at most.
  const auto hand_back = [&] { return transition(state{kind::base, {}, false, d}, lexeme, k, p); };
  switch (s.k) {
    case kind::base:
      // Only an identifier at depth 1 starts a variable, and it captures the identifier's own
      // position. At any other depth identifiers are ignored.
      if (k == token_kind::Ident) return d.open_blocks.size() == 1 ? go(kind::var1, d, false, p) : rest(d);
      if (k != token_kind::Keyword) return rest(d);
      if (w == "with") return go(kind::getact, d);
      if (w == "end") return go(kind::getend, d);
      // The lower-cased word is pushed, so "Declare" and "RECORD" both open a lower-case block.
      if (w == "declare" || w == "record") return rest(pushed(d, w));
      if (w == "procedure" || w == "function") {
        const std::size_t depth = d.open_blocks.size();
        // Only the first subprogram at top level passes, and main_seen is set before its name is
        // read.
        if (depth == 0 && !d.main_seen) {
          data d2 = d;
          d2.main_seen = true;
          return go(kind::get_procname, d2, w == "procedure");
        }
        // Order matters: depth 0 gives message 1. Depth 1 passes unless a main variable was
        // captured, which gives message 2. Only depth 2 or more reaches message 3.
        if (depth == 0) message(1, p, "Cette " + w + " n'est pas bien placee. " + k_see);
        if (!d.main_variable && depth == 1) return go(kind::get_procname, d, w == "procedure");
        if (depth == 1) {
          // Points at the variable's declaration, not at the keyword.
          message(2, *d.main_variable,
                  "Les VARIABLES doivent etre definies dans un sous-programme ou juste avant le begin du programme "
                  "principal.");
        }
        std::string block = d.open_blocks.front();
        // Upper-cases the first ASCII letter of the innermost block: "trace_cercle" becomes
        // "Trace_cercle" and "declare" becomes "Declare".
        block[0] = static_cast<char>(block[0] >= 'a' && block[0] <= 'z' ? block[0] - 'a' + 'A' : block[0]);
        message(3, p,
                "Cette " + w + " se situe dans le sous-programme " + block +
                    ". Un sous-programme ne doit pas se situer dans un autre sous-programme (en 1ere annee en tout "
                    "cas).");
      }
      // Keywords such as begin, is or constant leave the state unchanged.
      return rest(d);
    // Only a colon keeps the capture. A comma, "=", a keyword or a new identifier goes back to
    // base and is applied there.
    case kind::var1: return k == token_kind::Colon ? go(kind::var2, d, false, s.variable) : hand_back();
    case kind::var2:
      // Any identifier after the colon counts as the type and replaces an earlier main variable. A
      // keyword such as constant is handed back instead.
      if (k == token_kind::Ident) {
        data d2 = d;
        d2.main_variable = s.variable;
        return rest(d2);
      }
      return hand_back();
    case kind::get_procname:
      // A name that is not an identifier, such as ";" or a quoted operator, ends the scan
      // silently.
      if (k != token_kind::Ident) throw silent_end{};
      // Message 4 fires only for a top-level function, the first subprogram of the program.
      if (d.open_blocks.empty() && !s.is_procedure) {
        message(4, p, "Le programme doit commencer par 'procedure Mission1 is ...'. " + k_see);
      }
      // The top-level name is pushed and then the next token is checked for a parameter list. A
      // nested name is pushed and scanning returns to base.
      if (d.open_blocks.empty()) return go(kind::getis, pushed(d, w));
      return rest(pushed(d, w));
    case kind::getis:
      // Only "(" right after the main name gives message 5. Anything else, such as is, is handed
      // back.
      if (k == token_kind::Left_paren) {
        message(5, p,
                "La premiere procedure du programme doit etre SANS ARGUMENT : 'procedure Mission1 is ...'. " + k_see);
      }
      return hand_back();
    case kind::getend:
      // After end, a keyword closes something only when it is record. Keywords such as if or loop
      // return to base without popping.
      if (k == token_kind::Keyword) return w == "record" ? close_named_block(d, "record") : rest(d);
      if (k == token_kind::Ident) return close_named_block(d, w);
      if (k == token_kind::Semicolon) {
        // A bare "end;" closes only a declare block. Anywhere else, including with nothing open,
        // it gives message 6.
        if (!d.open_blocks.empty() && d.open_blocks.front() == "declare") return rest(popped(d));
        message(6, p, "missing identifier.");
      }
      // Any other token after end, such as a number or ")", ends the scan silently.
      throw silent_end{};
    case kind::getact:
      if (k == token_kind::Ident) {
        data d2 = d;
        // Names go in front as written, not lower-cased, and duplicates are kept.
        d2.actors.insert(d2.actors.begin(), std::string(lexeme));
        return go(kind::getact, d2);
      }
      // Commas and semicolons keep reading names. Any other token is handed back, so use leaves
      // the state and a further with re-enters it.
      if (k == token_kind::Comma || k == token_kind::Semicolon) return go(kind::getact, d);
      return hand_back();
  }
  // Each case returns or throws, so this is reached only for a value outside the listed kinds.
  throw silent_end{};
}

// The outcome of a whole scan: the first message, or the data at the end, and whether a token
// ended the scan before the end of the input.
struct outcome {
  // Set only when checks are on and a numbered message ended the scan.
  std::optional<fault> reported;
  // Data after the last token that was accepted.
  data last;
  // True when a fault or silent end stopped the scan before End_of_file.
  bool ended_early = false;
};

outcome scan(const std::vector<lexed_token>& tokens, bool checks_enabled) {
  state s;
  data last;
  for (const lexed_token& t : tokens) {
    // The end-of-file token is never passed to transition.
    if (t.kind == token_kind::End_of_file) break;
    try {
      step next = transition(s, t.lexeme, t.kind, t.start);
      last = next.d;
      s = next.next;
    } catch (const fault& f) {
      // With checks off, a message becomes a silent end, with the same data and ended_early set.
      if (checks_enabled) return {f, last, true};
      return {std::nullopt, last, true};
    } catch (const silent_end&) {
      return {std::nullopt, last, true};
    }
  }
  return {std::nullopt, last, false};
}

}  // namespace reference

// The words and signs the generator draws from: every token the checker tells apart, in several
// letter cases, names that close what was opened, and a few phrases of real programs.
std::string random_token(std::mt19937& rng) {
  // ":" and ";" appear twice so they are drawn more often. Phrases contain spaces and lex into
  // several tokens.
  static const char* const words[] = {
      "with", "WITH", "end", "End", "declare", "DECLARE", "record", "Record", "procedure", "PROCEDURE", "function",
      "Function", "is", "begin", "if", "loop", "null", "constant", "use", "type", "Mission1", "MISSION1", "P", "p", "Q",
      "X", "Y", "Ada.Text_IO", "Foo.Bar", "Integer", "Record_", "Ends", ":", ":", ";", ";", ",", "(", ")", "=", "1",
      "\"s\"", "'c'", "16#F#", "-",
      // phrases
      "procedure P is", "procedure Q (A : Integer) is", "function F return Integer is", "X : Integer;",
      "A, B : Float := 0.0;", "end P;", "end Q;", "end F;", "end Mission1;", "begin null; end;", "declare"};
  return words[rng() % std::size(words)];
}

// A program of `count` tokens and phrases drawn at random, starting like a real one more often
// than not, with blanks and all three line ends between them.
std::string random_program(std::mt19937& rng, int count) {
  // The space is listed three times, making it the most frequent separator.
  static const char* const separators[] = {" ", " ", " ", "\n", "\r\n", "\r", "\t"};
  // One start is empty, so some programs begin with random tokens. Another omits is after the main
  // name.
  static const char* const starts[] = {"", "with A.B; procedure Mission1 is ", "procedure Mission1 ",
                                       "with A; procedure Mission1 is X : Integer; "};
  std::string text = starts[rng() % std::size(starts)];
  for (int i = 0; i < count; ++i) {
    text += random_token(rng);
    text += separators[rng() % std::size(separators)];
  }
  return text;
}

// Lists newest first with a blank after each name. render_scan produces the same format, so the
// two strings compare directly.
std::string render(const reference::data& d) {
  std::string text = "actors=[";
  for (const std::string& s : d.actors) text += s + " ";
  text += "] open=[";
  for (const std::string& s : d.open_blocks) text += s + " ";
  text += std::string("] main_seen=") + (d.main_seen ? "1" : "0") + " var=";
  return text + (d.main_variable ? render(*d.main_variable) : "-");
}

// Reverses each name_list into newest-first order to match the reference's rendering.
std::string render_scan(const scan_data& d) {
  std::string text = "actors=[";
  std::vector<std::string_view> names(d.actors.begin(), d.actors.end());
  for (auto it = names.rbegin(); it != names.rend(); ++it) text += std::string(*it) + " ";
  text += "] open=[";
  names.assign(d.open_blocks.begin(), d.open_blocks.end());
  for (auto it = names.rbegin(); it != names.rend(); ++it) text += std::string(*it) + " ";
  text += std::string("] main_seen=") + (d.main_seen ? "1" : "0") + " var=";
  // Only the position is shown, because the reference stores no variable name.
  return text + (d.main_variable ? render(d.main_variable->position) : "-");
}

// The scan loop and the checker against the reference, on thousands of generated programs: with
// checks on the same first message (or none), with checks off the same data at the end.
TEST(Checker, AgreesWithTheTransitionTableOnGeneratedPrograms) {
  // A fixed seed makes every run draw the same programs.
  std::mt19937 rng(20261212);
  // Counts faults by message number. Index 0 stays unused.
  int faults[7] = {};
  int silent_ends = 0;
  for (int i = 0; i < 10000; ++i) {
    // Each program has its start text plus 1 to 40 drawn tokens or phrases.
    const std::string text = random_program(rng, 1 + static_cast<int>(rng() % 40));
    SCOPED_TRACE(visible_bytes(text));
    std::vector<lexed_token> tokens = lex_all(string_source(text));
    // Sets the file name in every token position so the reference's messages start with prog.adb.
    for (lexed_token& t : tokens) t.start.file_name = k_file;

    const reference::outcome on = reference::scan(tokens, true);
    const reference::outcome off = reference::scan(tokens, false);
    // The checks-on buffer gets a second argument drawn from 1 to 16. The checks-off buffer below
    // is built without one.
    lexbuf buf_on = make_lexbuf(string_source(text), 1 + rng() % 16);
    buf_on.current_position.file_name = k_file;
    try {
      const scan_data last = scan_tokens(buf_on, true);
      // The streamed text is evaluated only when the expectation fails, which is when a message
      // exists, so the dereference happens only then.
      EXPECT_FALSE(on.reported.has_value()) << "the reference reports " << on.reported->line;
      // A silent end is not an error: scan_tokens must return, and its data must match the
      // reference's data from before the ending token.
      EXPECT_EQ(render_scan(last), render(on.last));
    } catch (const structural_fault& fault) {
      ASSERT_TRUE(on.reported.has_value()) << "unexpected " << positioned_message(fault);
      EXPECT_EQ(fault.message_number, on.reported->number);
      EXPECT_EQ(positioned_message(fault), on.reported->line);
      ++faults[fault.message_number];
    }
    lexbuf buf_off = make_lexbuf(string_source(text));
    buf_off.current_position.file_name = k_file;
    // With checks off, scan_tokens must not throw, since nothing here catches; its data must match
    // the reference run with checks off.
    const scan_data last = scan_tokens(buf_off, false);
    EXPECT_EQ(render_scan(last), render(off.last));
    // Counts only silent ends; the early ends caused by a message are already counted in faults.
    if (!on.reported && on.ended_early) ++silent_ends;
  }
  // The generator reaches every message and the silent ends.
  for (int number = 1; number <= 6; ++number) EXPECT_GT(faults[number], 100) << "message " << number;
  // Confirms that silent ends occur too, not only numbered messages.
  EXPECT_GT(silent_ends, 500);
}

}  // namespace
}  // namespace analysis
