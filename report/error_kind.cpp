#include "report/error_kind.h"

#include <array>

#include "analysis/keywords.h"
#include "base/ascii.h"

namespace report {
namespace {

// What GNAT adds to the first message about a name it meets again further on.
constexpr std::string_view k_more_references = " (more references follow)";

// Ada 95's reserved words are the lexer's keywords; Ada 2005 and 2012 added these, which the
// compiler reserves by default.
constexpr std::string_view k_later_reserved_words[] = {"interface", "overriding", "synchronized", "some"};

constexpr bool is_letter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || byte >= 0x80;
}

bool is_name_byte(char c) { return is_letter(c) || base::is_digit(c) || c == '_' || c == '.'; }

// The bytes that may begin something to rewrite, outside quotes (a number, a quote, an escape) and
// inside them (a name, a quote, an escape).
constexpr auto k_stops = [] {
  std::array<std::array<bool, 256>, 2> stops{};
  for (int c = 0; c < 256; ++c) {
    const bool always = c == '"' || c == '\\';
    stops[0][static_cast<std::size_t>(c)] = always || (c >= '0' && c <= '9');
    stops[1][static_cast<std::size_t>(c)] = always || is_letter(static_cast<char>(c));
  }
  return stops;
}();

// The length of the escape the log wrote at `at` (a backslash, then a letter of "ntrb" or three
// decimal digits), or 0 when none begins there.
std::size_t escape_at(std::string_view text, std::size_t at) {
  if (text[at] != '\\' || at + 1 >= text.size()) return 0;
  const char next = text[at + 1];
  if (next == 'n' || next == 't' || next == 'r' || next == 'b') return 2;
  if (at + 3 < text.size() && base::is_digit(next) && base::is_digit(text[at + 2]) && base::is_digit(text[at + 3]))
    return 4;
  return 0;
}

}  // namespace

bool is_ada_reserved_word(std::string_view word) {
  if (analysis::is_keyword(word)) return true;
  for (const std::string_view later : k_later_reserved_words) {
    if (base::same_ignoring_case(word, later)) return true;
  }
  return false;
}

std::string error_kind(std::string_view message) {
  std::string kind;
  error_kind(message, kind);
  return kind;
}

void error_kind(std::string_view message, std::string& kind) {
  if (message.ends_with(k_more_references)) message.remove_suffix(k_more_references.size());
  kind.clear();
  kind.reserve(message.size());
  bool quoted = false;
  for (std::size_t at = 0; at < message.size();) {
    // Most bytes are kept as they are: the run up to the next that may change is copied at once.
    const std::array<bool, 256>& stops = k_stops[quoted ? 1 : 0];
    std::size_t run = at;
    while (run < message.size() && !stops[static_cast<unsigned char>(message[run])]) ++run;
    kind.append(message.substr(at, run - at));
    if (run == message.size()) break;
    at = run;
    const char c = message[at];
    if (const std::size_t escape = escape_at(message, at); escape > 0) {
      kind.append(message.substr(at, escape));
      at += escape;
    } else if (c == '"') {
      quoted = !quoted;
      kind += c;
      ++at;
    } else if (quoted && is_letter(c)) {
      std::size_t end = at + 1;
      while (end < message.size() && is_name_byte(message[end])) ++end;
      const std::string_view name = message.substr(at, end - at);
      if (is_ada_reserved_word(name))
        kind.append(name);
      else
        kind += '_';
      at = end;
    } else if (!quoted && base::is_digit(c)) {
      while (at < message.size() && base::is_digit(message[at])) ++at;
      kind += 'N';
    } else {
      kind += c;
      ++at;
    }
  }
}

}  // namespace report
