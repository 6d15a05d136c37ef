#include "driver/incident.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "catalogue/settings.h"

namespace driver {

std::string escape_incident_text(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (byte) {
      case '\n': escaped += "\\n"; break;
      case '\t': escaped += "\\t"; break;
      case '\r': escaped += "\\r"; break;
      case '\b': escaped += "\\b"; break;
      default:
        if (byte >= 0x20 && byte <= 0x7e) {
          escaped += c;
        } else {
          escaped += '\\';
          escaped += static_cast<char>('0' + byte / 100);
          escaped += static_cast<char>('0' + byte / 10 % 10);
          escaped += static_cast<char>('0' + byte % 10);
        }
    }
  }
  return escaped;
}

std::string incident_line(std::string_view failure, std::string_view message) {
  std::string text(message);
  text += "  :  ";
  text += failure;
  std::string line = escape_incident_text(text);
  line += '\n';
  return line;
}

void append_incident_line(const std::string& path, std::string_view line) {
  // Many students' processes report into one file: O_APPEND and a single write keep lines whole.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  ssize_t written;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  ::close(fd);
}

void vrai_pb(std::string_view failure, std::string_view message) {
  append_incident_line(std::string(catalogue::incident_file), incident_line(failure, message));
}

}  // namespace driver
