#pragma once

#include <string>
#include <string_view>

namespace driver {

// The incident line for `failure` and `message`: escaped "<message>  :  <failure>", then a line feed.
std::string incident_line(std::string_view failure, std::string_view message);

// Appends `line` to the file at `path` in one write, when it is a regular file or a character
// device (a missing one is created with mode 0666) and the line fits under this process's file-size
// limit; ignores every failure.
void append_incident_line(const std::string& path, std::string_view line);

// Opens the site's incident file, when it exists, and keeps it for every incident of the run:
// called at start, while orvik still holds the group that alone may write to the incident file of
// a packaged install. When it cannot be opened, each incident opens the file as the student.
void open_incident_file_at_start();

// Appends the incident line to the shared incident file and, when the usage log goes to the
// syslog daemon, sends it there too at priority err; never fails, shows nothing.
void report_incident(std::string_view failure, std::string_view message);

// Appends the incident line to the shared incident file only: for the failures of the syslog
// daemon itself, which must not be reported back to it.
void incident_to_file(std::string_view failure, std::string_view message);

}  // namespace driver
