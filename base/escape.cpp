#include "base/escape.h"

namespace base {
namespace {

bool is_printable_ascii(const unsigned char byte) { return byte >= 0x20 && byte <= 0x7e; }

// Escapes every byte for which `escaped` holds.
template <typename Predicate>
std::string escape_bytes(std::string_view text, Predicate escaped) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (escaped(byte))
      append_escape(out, byte);
    else
      out += c;
  }
  return out;
}

}  // namespace

void append_escape(std::string& out, const unsigned char byte) {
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

std::string escape_incident_text(std::string_view text) {
  return escape_bytes(text, [](unsigned char byte) { return !is_printable_ascii(byte); });
}

std::string escape_log_text(std::string_view text) { return escape_bytes(text, is_control_byte); }

bool log_text_needs_escape(std::string_view text) {
  // No early exit and no branch: the compiler then tests many bytes at a time, which counts on
  // a text of millions of names.
  unsigned char found = 0;
  for (const char c : text) found |= static_cast<unsigned char>(is_control_byte(static_cast<unsigned char>(c)));
  return found != 0;
}

std::string escape_log_field(std::string_view text, const char separator) {
  return escape_bytes(text, [separator](unsigned char byte) {
    return is_control_byte(byte) || byte == static_cast<unsigned char>(separator);
  });
}

bool log_field_needs_escape(std::string_view text, const char separator) {
  // Branch-free as log_text_needs_escape, for the same reason.
  unsigned char found = 0;
  for (const char c : text)
    found |= static_cast<unsigned char>(is_control_byte(static_cast<unsigned char>(c)) | (c == separator));
  return found != 0;
}

}  // namespace base
