#pragma once

#include <cstddef>
#include <string_view>

namespace report {

// What a syslog daemon writes before the text of each record it keeps in a file:
//   "Mmm dd hh:mm:ss HOST TAG text"                     rsyslog's traditional format, journalctl -o short
//   "YYYY-MM-DDThh:mm:ss.ffffff+hh:mm HOST TAG text"    rsyslog's high-precision format
// where orvik's TAG is "orvik[PID]:" (or "orvik:").
struct syslog_prefix {
  std::string_view host;
  std::size_t text = 0;     // where the record's text begins
  bool from_orvik = false;  // the tag is orvik's
};

// Reads the prefix that begins `line`; false when `line` does not begin with a stamp, a blank, a
// host and a blank.
bool read_syslog_prefix(std::string_view line, syslog_prefix& out);

// Where the prefix of an orvik record begins when `text` ends with one, a record glued after a
// torn piece; sets `host`. std::string_view::npos when `text` does not end with one.
std::size_t trailing_orvik_prefix(std::string_view text, std::string_view& host);

}  // namespace report
