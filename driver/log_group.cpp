#include "driver/log_group.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace driver {

void give_up_log_group() {
  gid_t real = 0, effective = 0, saved = 0;
  if (::getresgid(&real, &effective, &saved) != 0)
    throw base::failure(std::string("cannot read the group IDs: ") + std::strerror(errno));
  if (effective == real && saved == real) return;
  // All three, or a student's program could get the group back through the one left.
  if (::setresgid(real, real, real) != 0)
    throw base::failure(std::string("cannot give up the log's group: ") + std::strerror(errno));
  if (::getresgid(&real, &effective, &saved) != 0 || effective != real || saved != real)
    throw base::failure("the log's group is still held");
}

namespace {

// The bounds of the environment the kernel laid out when the program started, from fields 50 and
// 51 of /proc/self/stat (after the command's name, which ends at the last ')'); false when they
// cannot be read. A set-group-ID program's /proc/self/environ is root's alone, but its stat file
// is everyone's, and gives a process its own addresses.
bool started_environment(std::uintptr_t& start, std::uintptr_t& end) {
  const int fd = ::open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[4096];
  ssize_t got = 0;
  do got = ::read(fd, text, sizeof text - 1);
  while (got < 0 && errno == EINTR);
  ::close(fd);
  if (got <= 0) return false;
  text[got] = '\0';
  const char* at = std::strrchr(text, ')');
  if (at == nullptr) return false;
  ++at;
  // The field after the name is the third.
  for (int field = 3; field <= 51; ++field) {
    while (*at == ' ') ++at;
    if (*at == '\0') return false;
    char* after = nullptr;
    const unsigned long long value = std::strtoull(at, &after, 10);
    if (after == at) {
      while (*at != ' ' && *at != '\0') ++at;  // the state, a letter
      continue;
    }
    if (field == 50) start = static_cast<std::uintptr_t>(value);
    if (field == 51) end = static_cast<std::uintptr_t>(value);
    at = after;
  }
  // The kernel shows 0 when it will not tell; the area is never larger than the argument space.
  return start != 0 && end > start && end - start <= (std::uintptr_t{64} << 20);
}

}  // namespace

void restore_environment() {
  // The C library took entries out of the list it hands on, not out of the memory the kernel
  // wrote them to: they are read back from there, in this process's own stack.
  std::uintptr_t start = 0, end = 0;
  if (!started_environment(start, end)) return;
  const std::string_view started(reinterpret_cast<const char*>(start), end - start);
  for (std::size_t at = 0; at < started.size();) {
    std::size_t stop = started.find('\0', at);
    if (stop == std::string_view::npos) stop = started.size();
    const std::string entry(started.substr(at, stop - at));
    at = stop + 1;
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos || equals == 0) continue;
    const std::string name = entry.substr(0, equals);
    // Only what was taken out: a variable set since stays as it is.
    if (std::getenv(name.c_str()) == nullptr) ::setenv(name.c_str(), entry.c_str() + equals + 1, 0);
  }
}

}  // namespace driver
