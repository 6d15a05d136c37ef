#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/name_list.h"

namespace driver {

// Priorities of the records orvik sends: log lines at info, incident lines at err.
inline constexpr int k_syslog_info = 6;
inline constexpr int k_syslog_err = 3;

// Longest record the common syslog daemons take whole by default.
inline constexpr std::size_t k_syslog_max_record = 8000;
// Room for the text in such a record: the longest header is "<191>Mmm dd hh:mm:ss orvik[4194304]: ".
inline constexpr std::size_t k_syslog_max_text = k_syslog_max_record - 40;

// How long a send waits, in all, for room in the daemon's queue.
inline constexpr std::chrono::milliseconds k_syslog_send_bound{50};

// Where records go: the daemon's local socket and the facility code.
struct syslog_target {
  std::string socket_path;
  int facility = 0;
};

// The code of facility `name`: "user" 1, "local0" to "local7" 16 to 23; -1 for any other name.
int syslog_facility_code(std::string_view name);

// Where this site's records go: the daemon's socket and the facility of `catalogue::log_syslog`;
// nothing when the usage log is the file.
std::optional<syslog_target> site_syslog_target();

// One record as the C library's syslog(3) sends it to the local daemon:
// "<PRI>Mmm dd hh:mm:ss orvik[PID]: text", PRI being facility * 8 + priority, the time local,
// `text` escaped by `escape_log_text`, with one final line feed left out, and no line end.
std::string syslog_record(int facility, int priority, std::time_t when, long pid, std::string_view text);

// Sends `record` as one datagram to the socket at `socket_path` without blocking; while the
// daemon's queue is full, tries again for at most `bound` in all. Returns 0 when sent, else the
// errno of the failure (ENOENT: no socket; ECONNREFUSED: no daemon; EAGAIN: still full).
int syslog_send(const std::string& socket_path, std::string_view record,
                std::chrono::milliseconds bound = k_syslog_send_bound);

// Sends `text` at `priority` to `target`, stamped with the current time and this process's id;
// returns as `syslog_send` does.
int syslog_write(const syslog_target& target, int priority, std::string_view text);

// The incident message for a failed send to `socket_path`: "Le syslog dans <socket_path> a échoué".
std::string syslog_failure_message(std::string_view socket_path);

// A build entry's text made of `head` (up to the actors), the actor names joined by ", ", and
// `tail` (" .. " and the outcome). When it would be longer than `max_text`, the list is cut
// after the last whole name that fits and followed by " ...".
std::string syslog_build_entry(std::string_view head, const analysis::name_list& actors, std::string_view tail,
                               std::size_t max_text = k_syslog_max_text);

}  // namespace driver
