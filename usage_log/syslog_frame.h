#pragma once

#include <cstddef>
#include <ctime>
#include <string>
#include <string_view>

// The usage log as syslog records: what orvik sends to the local daemon, and what a central host
// that keeps the records of many machines writes before each in its file.

namespace usage_log {

// Priorities of the records orvik sends: log lines at info, incident lines at err.
inline constexpr int k_syslog_info = 6;
inline constexpr int k_syslog_err = 3;

// Longest record the common syslog daemons take whole by default.
inline constexpr std::size_t k_syslog_max_record = 8000;
// Room for the text in such a record: the longest header is "<191>Mmm dd hh:mm:ss orvik[4194304]: ".
inline constexpr std::size_t k_syslog_max_text = k_syslog_max_record - 40;

// One record as the C library's syslog(3) sends it to the local daemon:
// "<PRI>Mmm dd hh:mm:ss orvik[PID]: text", PRI being facility * 8 + priority, the time local,
// `text` escaped by `escape_log_text`, with one final line feed left out, and no line end.
std::string syslog_record(int facility, int priority, std::time_t when, long pid, std::string_view text);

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

}  // namespace usage_log
