#pragma once

// The structure checker: a state machine over the lexer's tokens that holds a first-year program
// to the shape the course teaches, and on the way records the names of its with clauses.
//
// Rules it enforces, with the number of the message that reports each fault:
//   1. One main procedure without parameters: the file's first subprogram is a procedure (4) and
//      no "(" follows its name (5); no subprogram comes after the main procedure has ended (1).
//   2. Subprograms sit directly inside the main procedure, never inside another subprogram, a
//      declare block or a record definition (3).
//   3. The main procedure's variables come after its subprograms, just before its begin (2).
//   4. Every "end" names what it closes: the innermost subprogram's name, "record", or nothing
//      for a declare block alone (6); any other name after "end" ends the scan silently.
// It looks only at the words with, end, declare, record, procedure and function, at identifiers,
// and at a few tokens right after them; it makes no test at the end of the file.
//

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
  name_list actors;        // names met after "with", as written, in the order met
  name_list open_blocks;   // lower-cased subprogram names, "declare", "record"; innermost last
  bool main_seen = false;  // a subprogram keyword has been met at depth 0
  std::optional<variable_declaration> main_variable;  // the latest main-level variable
};

// The seven kinds of checker state.
enum class state_kind : std::uint8_t {
  resting,                  // the resting state
  after_variable,           // after an identifier at depth 1
  after_variable_colon,     // after that identifier and ":"
  reading_subprogram_name,  // after "procedure" or "function" where a subprogram may start
  after_main_name,          // after the name of the file's first subprogram
  after_end,                // after "end"
  reading_with_clause,      // after "with", and after each name, "," or ";" of its clause
};

// Printable name of `kind`, as written in the enumeration.
std::string_view state_name(state_kind kind);

// The checker between two tokens: the kind of its state, what that kind captures, and the data.
// A scan holds one and updates it in place, one token at a time; the default value is the state
// every scan starts from, resting of the empty data.
struct scan_state {
  state_kind kind = state_kind::resting;
  variable_declaration variable;  // after_variable, after_variable_colon: the identifier read at depth 1
  bool is_procedure = false;      // reading_subprogram_name: "procedure" rather than "function"
  scan_data data;
};

// The states of each kind, made from what they capture.
inline scan_state resting(scan_data data) { return {state_kind::resting, {}, false, std::move(data)}; }
inline scan_state after_variable(std::string name, source_position position, scan_data data) {
  return {state_kind::after_variable, {std::move(name), position}, false, std::move(data)};
}
inline scan_state after_variable_colon(std::string name, source_position position, scan_data data) {
  return {state_kind::after_variable_colon, {std::move(name), position}, false, std::move(data)};
}
inline scan_state reading_subprogram_name(bool is_procedure, scan_data data) {
  return {state_kind::reading_subprogram_name, {}, is_procedure, std::move(data)};
}
inline scan_state after_main_name(scan_data data) { return {state_kind::after_main_name, {}, false, std::move(data)}; }
inline scan_state after_end(scan_data data) { return {state_kind::after_end, {}, false, std::move(data)}; }
inline scan_state reading_with_clause(scan_data data) {
  return {state_kind::reading_with_clause, {}, false, std::move(data)};
}

// The transitions that apply_token hands its rarer cases to.
namespace checker_rules {
// resting meeting a reserved word at `p`.
void keyword(scan_state& s, std::string_view lexeme, const source_position& p, bool checks_enabled);
// resting meeting identifier `lexeme` at `p` at depth 1: after_variable of it.
void variable(scan_state& s, std::string_view lexeme, const source_position& p);
// reading_subprogram_name meeting the token.
void subprogram_name(scan_state& s, std::string_view lexeme, token_kind kind, const source_position& p,
                     bool checks_enabled);
// "(" at `p` right after the first subprogram's name: the fault.
[[noreturn]] void main_parameters(const source_position& p, bool checks_enabled);
// after_end meeting the token.
void end(scan_state& s, std::string_view lexeme, token_kind kind, const source_position& p, bool checks_enabled);
}  // namespace checker_rules

// The rule of the resting state, which also takes every token that another state hands back.
inline void resting_rule(scan_state& s, const std::string_view lexeme, const token_kind kind, const source_position& p,
                         const bool checks_enabled) {
  if (kind == token_kind::Keyword) return checker_rules::keyword(s, lexeme, p, checks_enabled);
  if (kind == token_kind::Ident && s.data.open_blocks.size() == 1) return checker_rules::variable(s, lexeme, p);
  s.kind = state_kind::resting;
}

// Applies the token `lexeme` of kind `kind` starting at `start` to `state`: the transition of its
// current kind. A structural fault goes to report_error, which throws a structural_fault when
// `checks_enabled` and Abort otherwise; other irregularities throw Parse_error. Whatever it
// throws, `state.data` is left as the previous token left it. A hand back is a call of
// resting_rule on the same token. Inline, so that the scan loop pays no call for most tokens.
inline void apply_token(scan_state& state, const std::string_view lexeme, const token_kind kind,
                        const source_position& start, const bool checks_enabled) {
  switch (state.kind) {
    case state_kind::resting: return resting_rule(state, lexeme, kind, start, checks_enabled);
    case state_kind::after_variable:
      if (kind != token_kind::Colon) return resting_rule(state, lexeme, kind, start, checks_enabled);
      state.kind = state_kind::after_variable_colon;
      return;
    case state_kind::after_variable_colon:
      if (kind != token_kind::Ident) return resting_rule(state, lexeme, kind, start, checks_enabled);
      state.data.main_variable = std::move(state.variable);
      state.kind = state_kind::resting;
      return;
    case state_kind::reading_subprogram_name:
      return checker_rules::subprogram_name(state, lexeme, kind, start, checks_enabled);
    case state_kind::after_main_name:
      if (kind == token_kind::Left_paren) checker_rules::main_parameters(start, checks_enabled);
      return resting_rule(state, lexeme, kind, start, checks_enabled);
    case state_kind::after_end: return checker_rules::end(state, lexeme, kind, start, checks_enabled);
    case state_kind::reading_with_clause:
      if (kind == token_kind::Ident) {
        state.data.actors.push_back(lexeme);
      } else if (kind != token_kind::Comma && kind != token_kind::Semicolon) {
        return resting_rule(state, lexeme, kind, start, checks_enabled);
      }
      return;
  }
}

// Closes the innermost open block of `data` if it is `name`; throws Parse_error, changing nothing, otherwise.
void close_named_block(scan_data& data, std::string_view name);

}  // namespace analysis
