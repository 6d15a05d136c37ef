#include "driver/shared_file.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "base/failure.h"

namespace driver {
namespace {

// O_NONBLOCK: a FIFO put at the path must never hold a run, whether or not a reader waits on it.
constexpr int k_flags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

shared_file refused(const std::string& path, int err) { return {-1, base::sys_error_text(path, err)}; }

}  // namespace

shared_file open_shared_file(const std::string& path, const bool create) {
  int fd = -1;
  bool created = false;
  if (!create) {
    fd = ::open(path.c_str(), k_flags);
    if (fd < 0) return refused(path, errno);
  }
  // Create only what is missing, so that only the file orvik made gets its mode changed; a file
  // removed between the two opens is created on the next round.
  for (int attempt = 0; create && attempt < 3 && fd < 0; ++attempt) {
    fd = ::open(path.c_str(), k_flags | O_CREAT | O_EXCL, 0666);
    if (fd >= 0) {
      created = true;
      break;
    }
    if (errno != EEXIST) return refused(path, errno);
    fd = ::open(path.c_str(), k_flags);
    if (fd < 0 && errno != ENOENT) return refused(path, errno);
  }
  if (fd < 0) return refused(path, ENOENT);

  struct stat st;
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return refused(path, err);
  }
  if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
    ::close(fd);
    return {-1, "Sys_error(\"" + path + ": Not a regular file or character device\")"};
  }
  // Every student must be able to append to it, whatever the umask of the first one.
  if (created) ::fchmod(fd, 0666);
  ::fcntl(fd, F_SETFL, O_APPEND);  // blocking writes again, so a terminal is not refused with EAGAIN
  return {fd, ""};
}

bool fits_under_size_limit(const int fd, const std::size_t length) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return true;
  // Another build may append between this test and the write; its line then is the one cut short.
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  return size <= limit.rlim_cur && length <= limit.rlim_cur - size;
}

}  // namespace driver
