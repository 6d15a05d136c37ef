#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "usage_log/syslog_frame.h"

// The sending of the usage log's records to the local syslog daemon; the records themselves are
// usage_log's (usage_log/syslog_frame.h).

namespace driver {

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

}  // namespace driver
