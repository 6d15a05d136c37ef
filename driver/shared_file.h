#pragma once

#include <cstddef>
#include <string>

namespace driver {

// A file that every student's process appends to, or why it cannot be used.
struct shared_file {
  int fd = -1;          // open for appending, or -1
  std::string failure;  // when fd is -1: Sys_error("<path>: <reason>")
};

// Opens `path` for appending without ever blocking, close-on-exec. Only a regular file or a
// character device is used; with `create`, a missing file is created with mode 0666 whatever the
// umask, and an existing one keeps its mode; without, a missing file is a failure (ENOENT).
shared_file open_shared_file(const std::string& path, bool create = true);

// Whether `length` more bytes appended to the file open at `fd` keep it within this process's
// file-size limit (RLIMIT_FSIZE); always true for anything but a regular file, which the limit
// does not bound.
bool fits_under_size_limit(int fd, std::size_t length);

}  // namespace driver
