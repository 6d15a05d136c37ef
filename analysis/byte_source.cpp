#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "analysis/lexer.h"

namespace analysis {

byte_source fd_source(const int fd) {
  return [fd](char* const buffer, const std::size_t capacity) -> std::size_t {
    for (;;) {
      const ssize_t n = ::read(fd, buffer, capacity);
      if (n >= 0) return static_cast<std::size_t>(n);
      // A signal that arrives during the read is not an error of the file.
      if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "read");
    }
  };
}

byte_source string_source(const std::string_view text) {
  return [text, at = std::size_t{0}](char* const buffer, const std::size_t capacity) mutable {
    const std::size_t n = std::min(capacity, text.size() - at);
    if (n != 0) std::memcpy(buffer, text.data() + at, n);
    at += n;
    return n;
  };
}

}  // namespace analysis
