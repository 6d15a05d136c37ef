/*
 * Lexes a whole byte source into a list of tokens and renders that list as one line of
 * space-separated kind:line:column:lexeme fields. visible_bytes escapes any byte that is not
 * printable ASCII, so each field stays on that line.
 */
#include <cstdio>

#include "analysis/lexer.h"

namespace analysis {

std::vector<lexed_token> lex_all(byte_source source, const std::size_t chunk_size) {
  lexbuf buf = make_lexbuf(std::move(source), chunk_size);
  std::vector<lexed_token> tokens;
  for (;;) {
    const token_kind kind = token(buf);
    // The End_of_file token is stored before returning, so the list always ends with it.
    tokens.push_back({kind, std::string(lexeme(buf)), buf.start_position});
    if (kind == token_kind::End_of_file) return tokens;
  }
}

std::string visible_bytes(const std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\f': out += "\\f"; break;
      case '\\': out += "\\\\"; break;
      default:
        // A space goes to the hex branch, so the lexeme "a b" renders as a\x20b and no field
        // contains the blank that render puts between fields.
        if (c > ' ' && c < 0x7f) {
          out += ch;
        } else {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        }
    }
  }
  return out;
}

std::string render(const std::vector<lexed_token>& tokens) {
  std::string out;
  for (const lexed_token& t : tokens) {
    if (!out.empty()) out += ' ';
    out += kind_name(t.kind);
    out += ':';
    out += std::to_string(t.start.line);
    out += ':';
    out += std::to_string(column(t.start));
    out += ':';
    out += visible_bytes(t.lexeme);
  }
  return out;
}

}  // namespace analysis
