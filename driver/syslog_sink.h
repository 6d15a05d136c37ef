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

// A datagram socket connected to the daemon's socket at `socket_path`, kept for the run: a site's
// socket may lie in a directory that only orvik's group may enter, so it is reached while orvik
// still holds the group, and sent to after the group is given up.
struct syslog_connection {
  std::string socket_path;
  int fd = -1;  // -1: not connected
  // The failure that left it unconnected (an errno), the one reported while no connection is made
  // again: it names the cause, where a later attempt without the group would only be refused.
  int failure = 0;
};

// Connects `connection` to its socket, non-blocking and closed on exec (the compiler never holds
// it), replacing any socket it held. Returns 0, else the errno of the failure, with fd -1.
int syslog_connect(syslog_connection& connection);

// Closes the socket of `connection`, if any.
void syslog_disconnect(syslog_connection& connection);

// Sends `record` as one datagram through `connection` without blocking; while the daemon's queue is
// full, tries again for at most `bound` in all. Unconnected, it first connects by path. When the
// daemon it was connected to is gone (restarted: ECONNREFUSED or ENOTCONN), it connects once more
// by path and sends there. Returns 0 when sent, else the errno of the failure (ENOENT: no socket;
// ECONNREFUSED: no daemon, or the one connected to is gone and its socket cannot be reached again;
// EAGAIN: still full).
int syslog_send(syslog_connection& connection, std::string_view record,
                std::chrono::milliseconds bound = k_syslog_send_bound);

// The same once, through a connection to `socket_path` made for this record alone.
int syslog_send(const std::string& socket_path, std::string_view record,
                std::chrono::milliseconds bound = k_syslog_send_bound);

// Connects the process's kept connection to `socket_path`, the socket of site_syslog_target(), at
// start while orvik holds its group; returns as syslog_connect does. A failure is not reported
// here: the first record meets it again.
int syslog_connect_at_start(const std::string& socket_path);

// Sends `text` at `priority` to `target`, stamped with the current time and this process's id,
// through the process's kept connection (made anew when `target` names another socket); returns
// as `syslog_send` does.
int syslog_write(const syslog_target& target, int priority, std::string_view text);

// The incident message for a failed send to `socket_path`: "Le syslog dans <socket_path> a échoué".
std::string syslog_failure_message(std::string_view socket_path);

}  // namespace driver
