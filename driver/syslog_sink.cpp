#include "driver/syslog_sink.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <thread>

#include "catalogue/settings.h"

namespace driver {

int syslog_facility_code(std::string_view name) {
  if (name == "user") return 1;
  if (name.size() == 6 && name.substr(0, 5) == "local" && name[5] >= '0' && name[5] <= '7') return 16 + (name[5] - '0');
  return -1;
}

std::optional<syslog_target> site_syslog_target() {
  const int facility = syslog_facility_code(catalogue::log_syslog);
  if (facility < 0) return std::nullopt;  // empty: the usage log is the file
  return syslog_target{std::string(catalogue::syslog_socket), facility};
}

namespace {

// Connects a new socket to `socket_path`; returns it, or -errno.
int connected_socket(const std::string& socket_path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.empty() || socket_path.size() >= sizeof address.sun_path) return -ENAMETOOLONG;
  std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -errno;
  int result = 0;
  do result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    ::close(fd);
    return -error;
  }
  return fd;
}

// Sends `record` on the connected `fd`, trying again while the queue is full, for `bound` at most.
int send_bounded(int fd, std::string_view record, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (::send(fd, record.data(), record.size(), MSG_NOSIGNAL) >= 0) return 0;
    const int error = errno;
    if (error == EINTR) continue;
    // A full queue drains as the daemon reads; anything else will not mend within the bound.
    if (error != EAGAIN && error != EWOULDBLOCK && error != ENOBUFS) return error;
    if (std::chrono::steady_clock::now() >= deadline) return error;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The daemon behind a connected socket has closed it: a restarted daemon binds a new one.
bool daemon_gone(int error) { return error == ECONNREFUSED || error == ENOTCONN || error == ECONNRESET; }

// The connection kept for the run.
syslog_connection kept;

}  // namespace

int syslog_connect(syslog_connection& connection) {
  syslog_disconnect(connection);
  const int fd = connected_socket(connection.socket_path);
  if (fd < 0) {
    if (connection.failure == 0) connection.failure = -fd;
    return -fd;
  }
  connection.fd = fd;
  connection.failure = 0;
  return 0;
}

void syslog_disconnect(syslog_connection& connection) {
  if (connection.fd >= 0) ::close(connection.fd);
  connection.fd = -1;
}

int syslog_send(syslog_connection& connection, std::string_view record, std::chrono::milliseconds bound) {
  if (connection.fd >= 0) {
    const int error = send_bounded(connection.fd, record, bound);
    if (!daemon_gone(error)) return error;
    syslog_disconnect(connection);
    connection.failure = error;
  }
  // Once by path: without the group, only a socket whose directory lets everyone in is reached.
  if (syslog_connect(connection) != 0) return connection.failure;
  return send_bounded(connection.fd, record, bound);
}

int syslog_send(const std::string& socket_path, std::string_view record, std::chrono::milliseconds bound) {
  syslog_connection connection{socket_path};
  const int error = syslog_send(connection, record, bound);
  syslog_disconnect(connection);
  return error;
}

int syslog_connect_at_start(const std::string& socket_path) {
  syslog_disconnect(kept);
  kept = syslog_connection{socket_path};
  return syslog_connect(kept);
}

int syslog_write(const syslog_target& target, int priority, std::string_view text) {
  if (kept.socket_path != target.socket_path) {
    syslog_disconnect(kept);
    kept = syslog_connection{target.socket_path};
  }
  return syslog_send(kept, usage_log::syslog_record(target.facility, priority, std::time(nullptr),
                                                    static_cast<long>(::getpid()), text));
}

std::string syslog_failure_message(std::string_view socket_path) {
  std::string message = "Le syslog dans ";
  message += socket_path;
  message += " a échoué";  // UTF-8 bytes
  return message;
}

}  // namespace driver
