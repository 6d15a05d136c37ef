#include "analysis/checker.h"

#include <utility>

#include "analysis/report.h"
#include "catalogue/text.h"

namespace analysis {

namespace {

constexpr std::string_view k_see_structure = "Voir la STRUCTURE d'un programme Ada, page 4 du manuel.";

// Whether `lexeme` is lower-case `word` in any letter case.
bool is_word(std::string_view lexeme, std::string_view word) {
  if (lexeme.size() != word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = lexeme[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

scan_state make_state(state_kind kind, scan_data data) {
  scan_state state;
  state.kind = kind;
  state.data = std::move(data);
  return state;
}

scan_step rest(scan_data data) {
  scan_state next = trad_base(data);
  return scan_step{std::move(data), std::move(next)};
}

scan_step stay(const scan_state& state) { return scan_step{state.data, state}; }

scan_step hand_back(const scan_state& state, std::string_view lexeme, token_kind kind, const source_position& start) {
  const scan_state base = trad_base(state.data);
  return ftapp(base)(lexeme, kind, start);
}

std::string capitalised(std::string name) {
  if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

// A subprogram may only be the main procedure (depth 0, first one) or sit directly inside it,
// before the main procedure's variables.
scan_step subprogram(const scan_data& d, std::string_view w, const source_position& p) {
  const bool is_procedure = w == "procedure";
  const std::size_t depth = d.open_blocks.size();
  if (depth == 0 && !d.main_seen) {
    scan_data d2 = d;
    d2.main_seen = true;
    scan_state next = trad_get_procname(is_procedure, d2);
    return scan_step{std::move(d2), std::move(next)};
  }
  if (depth == 0) {
    report_error(p, "Cette " + std::string(w) + " n'est pas bien placee. " + std::string(k_see_structure));
  }
  if (depth == 1 && !d.main_variable) return scan_step{d, trad_get_procname(is_procedure, d)};
  if (depth == 1) {
    report_error(d.main_variable->position,
                 "Les VARIABLES doivent etre definies "
                 "dans un sous-programme ou juste avant le begin du programme principal.");
  }
  report_error(p, "Cette " + std::string(w) + " se situe dans le sous-programme " + capitalised(d.open_blocks.front()) +
                      ". Un sous-programme ne doit pas se situer dans un autre sous-programme "
                      "(en 1ere annee en tout cas).");
}

scan_step from_base(const scan_state& state, std::string_view s, token_kind k, const source_position& p) {
  const scan_data& d = state.data;
  if (k == token_kind::Ident) {
    if (d.open_blocks.size() == 1) return scan_step{d, trad_var1(std::string(s), p, d)};
    return stay(state);
  }
  if (k != token_kind::Keyword) return stay(state);
  const std::string w = catalogue::ascii_lower(s);
  if (w == "with") return scan_step{d, trad_getact(d)};
  if (w == "end") return scan_step{d, trad_getend(d)};
  if (w == "declare" || w == "record") {
    scan_data d2 = d;
    d2.open_blocks = d.open_blocks.push(w);
    return rest(std::move(d2));
  }
  if (w == "procedure" || w == "function") return subprogram(d, w, p);
  return stay(state);
}

scan_step from_get_procname(const scan_state& state, std::string_view s, token_kind k, const source_position& p) {
  const scan_data& d = state.data;
  if (k != token_kind::Ident) throw Parse_error{};
  if (d.open_blocks.empty() && !state.is_procedure) {
    report_error(p, "Le programme doit commencer par 'procedure Mission1 is ...'. " + std::string(k_see_structure));
  }
  scan_data d2 = d;
  d2.open_blocks = d.open_blocks.push(catalogue::ascii_lower(s));
  if (d.open_blocks.empty()) {
    scan_state next = trad_getis(d2);
    return scan_step{std::move(d2), std::move(next)};
  }
  return rest(std::move(d2));
}

scan_step from_getend(const scan_state& state, std::string_view s, token_kind k, const source_position& p) {
  const scan_data& d = state.data;
  switch (k) {
    case token_kind::Keyword:
      if (is_word(s, "record")) return check_end(d, "record");
      return scan_step{d, trad_base(d)};  // end if, end loop, end case
    case token_kind::Ident: return check_end(d, catalogue::ascii_lower(s));
    case token_kind::Semicolon:
      // A bare "end;" may only close a declare block.
      if (d.open_blocks.empty() || d.open_blocks.front() != "declare") report_error(p, "missing identifier.");
      return check_end(d, "declare");
    default: throw Parse_error{};
  }
}

}  // namespace

std::string_view state_name(state_kind kind) {
  switch (kind) {
    case state_kind::trad_base: return "trad_base";
    case state_kind::trad_var1: return "trad_var1";
    case state_kind::trad_var2: return "trad_var2";
    case state_kind::trad_get_procname: return "trad_get_procname";
    case state_kind::trad_getis: return "trad_getis";
    case state_kind::trad_getend: return "trad_getend";
    case state_kind::trad_getact: return "trad_getact";
  }
  return "?";
}

scan_state trad_base(scan_data data) { return make_state(state_kind::trad_base, std::move(data)); }

scan_state trad_var1(std::string name, source_position position, scan_data data) {
  scan_state state = make_state(state_kind::trad_var1, std::move(data));
  state.variable = shared_value<variable_declaration>(variable_declaration{std::move(name), position});
  return state;
}

scan_state trad_var2(std::string name, source_position position, scan_data data) {
  scan_state state = trad_var1(std::move(name), position, std::move(data));
  state.kind = state_kind::trad_var2;
  return state;
}

scan_state trad_get_procname(bool is_procedure, scan_data data) {
  scan_state state = make_state(state_kind::trad_get_procname, std::move(data));
  state.is_procedure = is_procedure;
  return state;
}

scan_state trad_getis(scan_data data) { return make_state(state_kind::trad_getis, std::move(data)); }
scan_state trad_getend(scan_data data) { return make_state(state_kind::trad_getend, std::move(data)); }
scan_state trad_getact(scan_data data) { return make_state(state_kind::trad_getact, std::move(data)); }

scan_step transition::operator()(std::string_view s, token_kind k, const source_position& p) const {
  const scan_data& d = state.data;
  switch (state.kind) {
    case state_kind::trad_base: return from_base(state, s, k, p);
    case state_kind::trad_var1:
      if (k != token_kind::Colon) return hand_back(state, s, k, p);
      {
        // The captured name is shared, not copied: trad_var2 of the same name and position.
        scan_state next = state;
        next.kind = state_kind::trad_var2;
        return scan_step{d, std::move(next)};
      }
    case state_kind::trad_var2:
      if (k != token_kind::Ident) return hand_back(state, s, k, p);
      {
        scan_data d2 = d;
        d2.main_variable = state.variable;
        return rest(std::move(d2));
      }
    case state_kind::trad_get_procname: return from_get_procname(state, s, k, p);
    case state_kind::trad_getis:
      if (k == token_kind::Left_paren) {
        report_error(p,
                     "La premiere procedure du programme doit etre SANS ARGUMENT : "
                     "'procedure Mission1 is ...'. " +
                         std::string(k_see_structure));
      }
      return hand_back(state, s, k, p);
    case state_kind::trad_getend: return from_getend(state, s, k, p);
    case state_kind::trad_getact:
      if (k == token_kind::Ident) {
        scan_data d2 = d;
        d2.acteurs = d.acteurs.push(std::string(s));
        scan_state next = trad_getact(d2);
        return scan_step{std::move(d2), std::move(next)};
      }
      if (k == token_kind::Comma || k == token_kind::Semicolon) return stay(state);
      return hand_back(state, s, k, p);
  }
  throw Parse_error{};
}

scan_step check_end(const scan_data& data, std::string_view name) {
  if (data.open_blocks.empty() || data.open_blocks.front() != name) throw Parse_error{};
  scan_data d2 = data;
  d2.open_blocks = data.open_blocks.pop();
  return rest(std::move(d2));
}

const scan_state& initial_state() {
  static const scan_state state = trad_base(scan_data{});
  return state;
}

}  // namespace analysis
