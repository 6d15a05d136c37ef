#pragma once

#include <string>
#include <string_view>

namespace driver {

// `text` escaped for the incident file: \n \t \r \b for those controls, printable ASCII
// unchanged, every other byte a backslash and three decimal digits.
std::string escape_incident_text(std::string_view text);

// The incident line for `failure` and `message`: escaped "<message>  :  <failure>", then a line feed.
std::string incident_line(std::string_view failure, std::string_view message);

// Appends `line` to the file at `path` (created 0666 less umask) in one write; ignores every failure.
void append_incident_line(const std::string& path, std::string_view line);

// Appends the incident line to the shared incident file; never fails, shows nothing.
void vrai_pb(std::string_view failure, std::string_view message);

}  // namespace driver
