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

int syslog_send(const std::string& socket_path, std::string_view record, std::chrono::milliseconds bound) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.empty() || socket_path.size() >= sizeof address.sun_path) return ENAMETOOLONG;
  std::memcpy(address.sun_path, socket_path.data(), socket_path.size());

  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  int error = 0;
  for (;;) {
    if (::sendto(fd, record.data(), record.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                 sizeof address) >= 0) {
      error = 0;
      break;
    }
    error = errno;
    if (error == EINTR) continue;
    // A full queue drains as the daemon reads; anything else will not mend within the bound.
    if (error != EAGAIN && error != EWOULDBLOCK && error != ENOBUFS) break;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::close(fd);
  return error;
}

int syslog_write(const syslog_target& target, int priority, std::string_view text) {
  return syslog_send(target.socket_path, usage_log::syslog_record(target.facility, priority, std::time(nullptr),
                                                                  static_cast<long>(::getpid()), text));
}

std::string syslog_failure_message(std::string_view socket_path) {
  std::string message = "Le syslog dans ";
  message += socket_path;
  message += " a échoué";  // UTF-8 bytes
  return message;
}

}  // namespace driver
