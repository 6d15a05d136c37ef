#pragma once

#include <string>
#include <string_view>

namespace driver {

// `text` escaped for the incident file: \n \t \r \b for those controls, printable ASCII
// unchanged, every other byte a backslash and three decimal digits.
std::string escape_incident_text(std::string_view text);

// The incident line for `failure` and `message`: escaped "<message>  :  <failure>", then a line feed.
std::string incident_line(std::string_view failure, std::string_view message);

// Appends the incident line to the shared incident file; never fails, shows nothing.
void vrai_pb(std::string_view failure, std::string_view message);

}  // namespace driver
