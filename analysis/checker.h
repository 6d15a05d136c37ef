#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "analysis/name_list.h"
#include "analysis/token.h"

namespace analysis {

// A variable declared directly in the main procedure: its name as written and where that name starts.
struct variable_declaration {
  std::string name;
  source_position position;
};

// What the checker has gathered so far.
struct scan_data {
  name_list acteurs;       // names met after "with", as written, in the order met
  name_list open_blocks;   // lower-cased subprogram names, "declare", "record"; innermost last
  bool main_seen = false;  // a subprogram keyword has been met at depth 0
  std::optional<variable_declaration> main_variable;  // the latest main-level variable
};

// The seven kinds of checker state.
enum class state_kind : std::uint8_t {
  trad_base,          // the resting state
  trad_var1,          // after an identifier at depth 1
  trad_var2,          // after that identifier and ":"
  trad_get_procname,  // after "procedure" or "function" where a subprogram may start
  trad_getis,         // after the name of the file's first subprogram
  trad_getend,        // after "end"
  trad_getact,        // after "with", and after each name, "," or ";" of its clause
};

// Printable name of `kind`, as written in the enumeration.
std::string_view state_name(state_kind kind);

// The checker between two tokens: the kind of its state, what that kind captures, and the data.
// A scan holds one and updates it in place, one token at a time; the default value is the state
// every scan starts from, trad_base of the empty data.
struct scan_state {
  state_kind kind = state_kind::trad_base;
  variable_declaration variable;  // trad_var1, trad_var2: the identifier read at depth 1
  bool is_procedure = false;      // trad_get_procname: "procedure" rather than "function"
  scan_data data;
};

// The states of each kind, made from what they capture.
inline scan_state trad_base(scan_data data) { return {state_kind::trad_base, {}, false, std::move(data)}; }
inline scan_state trad_var1(std::string name, source_position position, scan_data data) {
  return {state_kind::trad_var1, {std::move(name), position}, false, std::move(data)};
}
inline scan_state trad_var2(std::string name, source_position position, scan_data data) {
  return {state_kind::trad_var2, {std::move(name), position}, false, std::move(data)};
}
inline scan_state trad_get_procname(bool is_procedure, scan_data data) {
  return {state_kind::trad_get_procname, {}, is_procedure, std::move(data)};
}
inline scan_state trad_getis(scan_data data) { return {state_kind::trad_getis, {}, false, std::move(data)}; }
inline scan_state trad_getend(scan_data data) { return {state_kind::trad_getend, {}, false, std::move(data)}; }
inline scan_state trad_getact(scan_data data) { return {state_kind::trad_getact, {}, false, std::move(data)}; }

// Applies the token `lexeme` of kind `kind` starting at `start` to `state`: the transition of its
// current kind. A structural fault goes to report_error, which throws a structural_fault when
// `checks_enabled` and Abort otherwise; other irregularities throw Parse_error. Whatever it
// throws, `state.data` is left as the previous token left it.
void ftapp(scan_state& state, std::string_view lexeme, token_kind kind, const source_position& start,
           bool checks_enabled);

// Closes the innermost open block of `data` if it is `name`; throws Parse_error, changing nothing, otherwise.
void check_end(scan_data& data, std::string_view name);

}  // namespace analysis
