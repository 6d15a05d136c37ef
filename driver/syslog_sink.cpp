#include "driver/syslog_sink.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "analysis/word64.h"
#include "base/escape.h"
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
  return header + base::escape_log_text(text);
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

namespace {

// Writes the names of `actors` at `out`, with ", " after each, and up to six bytes more after the
// last. A short name goes over in one word of eight bytes, its ", " written over what followed it.
void join_names(const analysis::name_list& actors, char* out) {
  const char* const text_end = actors.text().data() + actors.text().size();
  for (const std::string_view actor : actors) {
    if (analysis::word64::k_little_endian && actor.size() < 8 && text_end - actor.data() >= 8) {
      const std::uint64_t word = analysis::word64::load(actor.data());
      std::memcpy(out, &word, sizeof word);
    } else {
      std::memcpy(out, actor.data(), actor.size());
    }
    out[actor.size()] = ',';
    out[actor.size() + 1] = ' ';
    out += actor.size() + 2;
  }
}

}  // namespace

std::string syslog_build_entry(std::string_view head, const analysis::name_list& actors, std::string_view tail,
                               std::size_t max_text) {
  // Each name stands in the list's text with one blank after it; in the entry, ", " between names.
  const std::string_view names = actors.text();
  const std::size_t joined = actors.empty() ? 0 : names.size() - actors.size() + 2 * (actors.size() - 1);
  std::string entry;
  if (head.size() + joined + tail.size() <= max_text) {
    // Room for the eight bytes the loop below may write past the last name, and for the line
    // end that the file log adds, so that a long entry is never copied again.
    entry.reserve(head.size() + joined + tail.size() + 8);
    entry = head;
    entry.resize(head.size() + joined + 8);
    join_names(actors, entry.data() + head.size());
    entry.resize(head.size() + joined);
  } else {
    // Whole names only, and room for the " ..." that says the list goes on.
    constexpr std::string_view k_more = " ...";
    entry = head;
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
