#include "driver/syslog_sink.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "catalogue/settings.h"
#include "driver/escape.h"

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

std::string syslog_record(int facility, int priority, std::time_t when, long pid, std::string_view text) {
  // The month's name in English whatever the locale, as the daemons parse it.
  static constexpr const char* k_months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr) local = std::tm{};
  char header[96];
  std::snprintf(header, sizeof header, "<%d>%s %2d %02d:%02d:%02d orvik[%ld]: ", facility * 8 + priority,
                k_months[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, pid);
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return header + escape_log_text(text);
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
  return syslog_send(target.socket_path,
                     syslog_record(target.facility, priority, std::time(nullptr), static_cast<long>(::getpid()), text));
}

std::string syslog_failure_message(std::string_view socket_path) {
  std::string message = "Le syslog dans ";
  message += socket_path;
  message += " a échoué";  // UTF-8 bytes
  return message;
}

std::string syslog_build_entry(std::string_view head, const analysis::name_list& actors, std::string_view tail,
                               std::size_t max_text) {
  // Each name stands in the list's text with one blank after it; in the entry, ", " between names.
  const std::size_t names = actors.text().size() - actors.size();
  const std::size_t separators = actors.empty() ? 0 : 2 * (actors.size() - 1);
  std::string entry(head);
  if (head.size() + names + separators + tail.size() <= max_text) {
    entry.reserve(head.size() + names + separators + tail.size());
    bool first = true;
    for (const std::string_view actor : actors) {
      if (!first) entry += ", ";
      entry += actor;
      first = false;
    }
  } else {
    // Whole names only, and room for the " ..." that says the list goes on.
    constexpr std::string_view k_more = " ...";
    std::size_t length = head.size() + tail.size() + k_more.size();
    bool first = true;
    for (const std::string_view actor : actors) {
      const std::size_t added = actor.size() + (first ? 0 : 2);
      if (length + added > max_text) break;
      if (!first) entry += ", ";
      entry += actor;
      length += added;
      first = false;
    }
    entry += k_more;
  }
  entry += tail;
  return entry;
}

}  // namespace driver
