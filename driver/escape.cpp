#include "driver/escape.h"

namespace driver {
namespace {

bool is_control(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

bool is_printable_ascii(unsigned char byte) { return byte >= 0x20 && byte <= 0x7e; }

// Escapes every byte for which `escaped` holds; one rule for both shared files, so a line read in
// the incident file and in the usage log spells a control byte the same way.
template <typename Predicate>
std::string escape_bytes(std::string_view text, Predicate escaped) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!escaped(byte)) {
      out += c;
      continue;
    }
    switch (byte) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\b': out += "\\b"; break;
      default:
        out += '\\';
        out += static_cast<char>('0' + byte / 100);
        out += static_cast<char>('0' + byte / 10 % 10);
        out += static_cast<char>('0' + byte % 10);
    }
  }
  return out;
}

}  // namespace

std::string escape_incident_text(std::string_view text) {
  return escape_bytes(text, [](unsigned char byte) { return !is_printable_ascii(byte); });
}

std::string escape_log_text(std::string_view text) { return escape_bytes(text, is_control); }

bool log_text_needs_escape(std::string_view text) {
  // No early exit and no branch: the compiler then tests many bytes at a time, which counts on
  // a text of millions of names.
  unsigned char found = 0;
  for (const char c : text) found |= static_cast<unsigned char>(is_control(static_cast<unsigned char>(c)));
  return found != 0;
}

}  // namespace driver
