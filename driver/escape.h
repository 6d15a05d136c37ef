#pragma once

#include <string>
#include <string_view>

namespace driver {

// `text` for the incident file: \n \t \r \b for those controls, printable ASCII unchanged,
// every other byte a backslash and three decimal digits.
std::string escape_incident_text(std::string_view text);

// `text` for one line of the usage log: its control bytes (0x00 to 0x1F and 0x7F) escaped as
// in the incident file, every other byte unchanged.
std::string escape_log_text(std::string_view text);

// Whether `escape_log_text` would change `text`.
bool log_text_needs_escape(std::string_view text);

}  // namespace driver
