#include "base/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace base {

std::string write_whole_file(const std::string& path, const std::string& content) {
  const auto failure = [&path] { return path + ": " + std::strerror(errno); };
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return failure();
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  const int write_error = errno;
  if (std::fclose(file) != 0 || !written) {
    // The write's own error says more than the close's.
    if (!written) errno = write_error;
    return failure();
  }
  return "";
}

}  // namespace base
