#pragma once

#include <string>
#include <string_view>

// The one spelling of an escaped byte, shared by every file and output that shows text from a
// student: \n \t \r \b for those controls, else a backslash and three decimal digits.

namespace base {

// Whether `byte` is a control byte (0x00 to 0x1F, or 0x7F).
inline bool is_control_byte(const unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

// Appends to `out` the escape of `byte`.
void append_escape(std::string& out, unsigned char byte);

// `text` for the incident file: printable ASCII unchanged, every other byte escaped.
std::string escape_incident_text(std::string_view text);

// `text` for one line of the usage log or a terminal: its control bytes escaped, every other byte
// unchanged.
std::string escape_log_text(std::string_view text);

// Whether `escape_log_text` would change `text`.
bool log_text_needs_escape(std::string_view text);

// `text` as one field of a line whose fields end with `separator`: its control bytes and every
// `separator` escaped, every other byte unchanged.
std::string escape_log_field(std::string_view text, char separator);

// Whether `escape_log_field` would change `text`.
bool log_field_needs_escape(std::string_view text, char separator);

}  // namespace base
