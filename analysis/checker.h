#pragma once

#include <string>
#include <string_view>

#include "analysis/plist.h"
#include "analysis/token.h"

namespace analysis {

// A variable declared directly in the main procedure: its name as written and where that name starts.
struct variable_declaration {
  std::string name;
  source_position position;
};

// What the checker has gathered so far. Copies share their lists and variable, so copying costs O(1).
struct scan_data {
  plist<std::string> acteurs;      // names met after "with", as written, most recent first
  plist<std::string> open_blocks;  // lower-cased subprogram names, "declare", "record"; innermost first
  bool main_seen = false;          // a subprogram keyword has been met at depth 0
  shared_value<variable_declaration> main_variable;  // latest main-level variable, or null
};

// The seven kinds of checker state, named after the operations that make them.
enum class state_kind {
  trad_base,
  trad_var1,
  trad_var2,
  trad_get_procname,
  trad_getis,
  trad_getend,
  trad_getact,
};

// Printable name of `kind`, as written in the enumeration.
std::string_view state_name(state_kind kind);

// A checker state: its kind, the data it was made with and what its kind captures.
struct scan_state {
  state_kind kind = state_kind::trad_base;
  scan_data data;
  shared_value<variable_declaration> variable;  // trad_var1, trad_var2: the name read at depth 1
  bool is_procedure = false;                    // trad_get_procname: "procedure" rather than "function"
};

// The outcome of one transition: the new data and the next state.
struct scan_step {
  scan_data data;
  scan_state state;
};

// The resting state over `data`.
scan_state trad_base(scan_data data);
// The state after identifier `name`, starting at `position`, read at depth 1.
scan_state trad_var1(std::string name, source_position position, scan_data data);
// The state after identifier `name` at `position` and a colon, at depth 1.
scan_state trad_var2(std::string name, source_position position, scan_data data);
// The state expecting the name of a subprogram; `is_procedure` tells "procedure" from "function".
scan_state trad_get_procname(bool is_procedure, scan_data data);
// The state after the name of the file's first subprogram.
scan_state trad_getis(scan_data data);
// The state after "end".
scan_state trad_getend(scan_data data);
// The state after "with" and after each name, "," or ";" of its clause.
scan_state trad_getact(scan_data data);

// The transition function of one state, applied to a token.
struct transition {
  const scan_state& state;

  // Applies the transition to the token `lexeme` of kind `kind` starting at `start`. Throws Parse_error
  // or reports a structural fault through report_error (which exits or throws Abort).
  scan_step operator()(std::string_view lexeme, token_kind kind, const source_position& start) const;
};

// The transition function of `state`; `state` must outlive the result.
inline transition ftapp(const scan_state& state) { return transition{state}; }

// Closes the innermost open block of `data` if it is `name`; throws Parse_error otherwise.
scan_step check_end(const scan_data& data, std::string_view name);

// The state every scan starts from: trad_base of the empty scan_data, built on first use.
const scan_state& initial_state();

}  // namespace analysis
