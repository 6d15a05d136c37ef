// The structure checker's transitions, apart from the dispatch in checker.h.
//
// Transitions (depth: the number of open blocks; hand back: the token goes to resting's rule):
//   resting                  Ident: at depth 1 after_variable of it.  with: reading_with_clause.
//                            end: after_end.  declare, record: pushed.  procedure, function: the
//                            subprogram rule.
//   after_variable           ":": after_variable_colon.  Else hand back.
//   after_variable_colon     Ident: the captured name becomes the main variable.  Else hand back.
//   reading_subprogram_name  Ident: its name pushed (first subprogram: a function is fault 4, then
//                            after_main_name).  Else Parse_error.
//   after_main_name          "(": fault 5.  Else hand back.
//   after_end                record, Ident: the top must be that word, and is popped; other
//                            keywords (end if, end loop) are consumed; ";": the top must be
//                            "declare" (fault 6).  Else Parse_error.
//   reading_with_clause      Ident: recorded as an actor.  "," and ";": stay.  Else hand back.
// Each transition makes all its checks before it changes anything, so a token that ends the scan
// leaves the data as the previous token left it.

#include "analysis/checker.h"

#include "analysis/keywords.h"
#include "analysis/structural_fault.h"
#include "base/ascii.h"

namespace analysis {

namespace {

constexpr std::string_view k_see_structure = "Voir la STRUCTURE d'un programme Ada, page 4 du manuel.";

std::string capitalised(std::string_view name) {
  std::string text(name);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// A subprogram may only be the main procedure (depth 0, the first one) or sit directly inside it,
// before the main procedure's variables.
void subprogram(scan_state& s, const bool is_procedure, const source_position& p, const bool checks_enabled) {
  const std::string_view w = is_procedure ? "procedure" : "function";
  scan_data& d = s.data;
  const std::size_t depth = d.open_blocks.size();
  if (depth == 0 && d.main_seen) {
    report_error(checks_enabled, 1, p,
                 "Cette " + std::string(w) + " n'est pas bien placee. " + std::string(k_see_structure));
  }
  if (depth == 1 && d.main_variable) {
    report_error(checks_enabled, 2, d.main_variable->position,
                 "Les VARIABLES doivent etre definies "
                 "dans un sous-programme ou juste avant le begin du programme principal.");
  }
  if (depth >= 2) {
    report_error(checks_enabled, 3, p,
                 "Cette " + std::string(w) + " se situe dans le sous-programme " + capitalised(d.open_blocks.back()) +
                     ". Un sous-programme ne doit pas se situer dans un autre sous-programme "
                     "(en 1ere annee en tout cas).");
  }
  if (depth == 0) d.main_seen = true;
  s.is_procedure = is_procedure;
  s.kind = state_kind::reading_subprogram_name;
}

}  // namespace

std::string_view state_name(const state_kind kind) {
  switch (kind) {
    case state_kind::resting: return "resting";
    case state_kind::after_variable: return "after_variable";
    case state_kind::after_variable_colon: return "after_variable_colon";
    case state_kind::reading_subprogram_name: return "reading_subprogram_name";
    case state_kind::after_main_name: return "after_main_name";
    case state_kind::after_end: return "after_end";
    case state_kind::reading_with_clause: return "reading_with_clause";
  }
  return "?";
}

void close_named_block(scan_data& data, const std::string_view name) {
  if (data.open_blocks.empty() || data.open_blocks.back() != name) throw Parse_error{};
  data.open_blocks.pop_back();
}

namespace checker_rules {

void keyword(scan_state& s, const std::string_view lexeme, const source_position& p, const bool checks_enabled) {
  // The words the checker knows differ in length, so the length says which one to compare with;
  // the other reserved words, the most frequent, fail that one comparison and change nothing.
  static constexpr std::string_view k_known_by_length[] = {"", "",       "",        "end",      "with",
                                                           "", "record", "declare", "function", "procedure"};
  if (lexeme.size() >= std::size(k_known_by_length) || !is_word(lexeme, k_known_by_length[lexeme.size()])) {
    s.kind = state_kind::resting;
    return;
  }
  switch (lexeme.size()) {
    case 4: s.kind = state_kind::reading_with_clause; return;
    case 3: s.kind = state_kind::after_end; return;
    case 7: s.data.open_blocks.push_back("declare"); break;
    case 6: s.data.open_blocks.push_back("record"); break;
    case 9: return subprogram(s, true, p, checks_enabled);
    case 8: return subprogram(s, false, p, checks_enabled);
    default: break;
  }
  s.kind = state_kind::resting;
}

void variable(scan_state& s, const std::string_view lexeme, const source_position& p) {
  s.variable.name.assign(lexeme);
  s.variable.position = p;
  s.kind = state_kind::after_variable;
}

void subprogram_name(scan_state& s, const std::string_view lexeme, const token_kind kind, const source_position& p,
                     const bool checks_enabled) {
  if (kind != token_kind::Ident) throw Parse_error{};
  scan_data& d = s.data;
  const bool first = d.open_blocks.empty();
  if (first && !s.is_procedure) {
    report_error(checks_enabled, 4, p,
                 "Le programme doit commencer par 'procedure Mission1 is ...'. " + std::string(k_see_structure));
  }
  d.open_blocks.push_back(base::ascii_lower(lexeme));
  s.kind = first ? state_kind::after_main_name : state_kind::resting;
}

void main_parameters(const source_position& p, const bool checks_enabled) {
  report_error(checks_enabled, 5, p,
               "La premiere procedure du programme doit etre SANS ARGUMENT : "
               "'procedure Mission1 is ...'. " +
                   std::string(k_see_structure));
}

void end(scan_state& s, const std::string_view lexeme, const token_kind kind, const source_position& p,
         const bool checks_enabled) {
  scan_data& d = s.data;
  switch (kind) {
    case token_kind::Keyword:
      if (is_word(lexeme, "record")) close_named_block(d, "record");
      break;  // end if, end loop, end case: the word is consumed
    case token_kind::Ident: close_named_block(d, base::ascii_lower(lexeme)); break;
    case token_kind::Semicolon:
      // A bare "end;" may only close a declare block.
      if (d.open_blocks.empty() || d.open_blocks.back() != "declare") {
        report_error(checks_enabled, 6, p, "missing identifier.");
      }
      d.open_blocks.pop_back();
      break;
    default: throw Parse_error{};
  }
  s.kind = state_kind::resting;
}

}  // namespace checker_rules

}  // namespace analysis
