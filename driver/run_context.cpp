#include "driver/run_context.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/ascii.h"
#include "usage_log/format.h"

namespace driver {
namespace {

constexpr std::array<std::string_view, 15> group_letters = {"Z", "A", "B", "C", "D", "E", "F", "G",
                                                            "H", "I", "J", "K", "M", "N", "S"};

// The second line of the file at `path` (without its line feed), or nothing.
std::optional<std::string> second_line(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // no FIFO or device can hold start-up
    ::close(fd);
    return std::nullopt;
  }
  std::string line;
  int line_ends = 0;
  bool any_byte_after_first = false;
  // However long the first line is, it is skipped a chunk at a time, never stored: memory stays
  // constant and a huge first line costs no more than reading it.
  char chunk[65536];
  while (line_ends < 2) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {  // a file that cannot be read to its second line names no group
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    const char* const end = chunk + n;
    const char* p = chunk;
    if (line_ends == 0) {
      p = static_cast<const char*>(std::memchr(chunk, '\n', static_cast<std::size_t>(n)));
      if (p == nullptr) continue;
      line_ends = 1;
      ++p;
    }
    const char* const stop = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* const taken_end = stop != nullptr ? stop : end;
    if (taken_end > p || stop != nullptr) any_byte_after_first = true;
    // A line longer than 16 bytes can never name a group.
    line.append(p, std::min(static_cast<std::size_t>(taken_end - p), 16 - line.size()));
    if (stop != nullptr) line_ends = 2;
  }
  ::close(fd);
  if (line_ends == 0 || !any_byte_after_first) return std::nullopt;
  return line;
}

}  // namespace

std::optional<std::string> find_group(std::string_view text) {
  for (const std::string_view letter : group_letters)
    if (base::same_ignoring_case(letter, text)) return std::string(letter);
  return std::nullopt;
}

std::string read_group(const std::string& group_file) {
  if (const auto line = second_line(group_file))
    if (auto group = find_group(*line)) return *group;
  return "Zinconnus";
}

std::optional<std::string> getlogin() {
  if (const char* user = std::getenv("USER")) return std::string(user);
  if (const char* name = ::getlogin()) return std::string(name);
  if (const passwd* entry = ::getpwuid(::getuid()))
    if (entry->pw_name != nullptr) return std::string(entry->pw_name);
  return std::nullopt;
}

std::optional<std::string> current_directory() {
  std::string buffer(256, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.c_str());
}

std::string where() { return current_directory().value_or("(unknown)"); }

std::int64_t time_offset_of(std::int64_t now) { return now - usage_log::k_offset_epoch; }

std::string date_stamp_of(std::int64_t now) {
  const std::time_t t = static_cast<std::time_t>(now);
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return "";
  char text[64];
  std::snprintf(text, sizeof text, "%d-%02d-%02d--%02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

run_context compute_run_context() {
  run_context context;
  const char* home = std::getenv("HOME");
  context.home_dir = home != nullptr ? home : "~";
  context.group_file = context.home_dir + "/.xdataz";
  context.group = read_group(context.group_file);
  context.uid = ::getuid();
  context.uid_text = std::to_string(context.uid);
  context.login = getlogin().value_or(context.uid_text);
  context.log_write = open_log();
  context.time_offset = time_offset_of(static_cast<std::int64_t>(std::time(nullptr)));
  context.date_stamp = date_stamp_of(static_cast<std::int64_t>(std::time(nullptr)));  // a second reading
  return context;
}

}  // namespace driver
