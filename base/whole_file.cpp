#include "base/whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>
#include <vector>

namespace base {
namespace {

constexpr int k_name_attempts = 100;
constexpr std::size_t k_random_letters = 12;
// Not an errno value: the target is a device, a FIFO or a socket.
constexpr int k_not_regular = -1;

std::string failure(const std::string& path, const int code) { return path + ": " + std::strerror(code); }

// Twelve letters and digits, from the kernel's random source; a clock and the process id stand in
// when it fails, since the exclusive create, not the name, is what keeps the file ours.
std::string random_letters() {
  constexpr std::string_view k_letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char bytes[k_random_letters];
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long seed = static_cast<unsigned long long>(now.tv_nsec) ^
                              (static_cast<unsigned long long>(now.tv_sec) << 20) ^
                              static_cast<unsigned long long>(::getpid());
    for (unsigned char& b : bytes) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      b = static_cast<unsigned char>(seed >> 56);
    }
  }
  std::string out;
  for (const unsigned char b : bytes) out += k_letters[b % k_letters.size()];
  return out;
}

unsigned new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0644u & ~static_cast<unsigned>(mask);
}

// Sets `file.mode` from what is at the target now; returns 0 or the errno value that refuses it.
int take_mode_of_target(pending_file& file) {
  struct stat st {};
  if (::fstatat(file.dir_fd, file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return errno;
    file.mode = new_file_mode();
    return 0;
  }
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (S_ISLNK(st.st_mode)) {
    // The link itself is replaced; what it points to is never opened.
    file.mode = new_file_mode();
    return 0;
  }
  // Renaming over a device or a FIFO would replace it for everyone who uses it.
  if (!S_ISREG(st.st_mode)) return k_not_regular;
  // A file its owner made read-only stays as it is, as it would if it were written in place.
  if (::faccessat(file.dir_fd, file.name.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  // Another user's file gives no mode to copy: a student's planted 0666 file must not make the
  // page anyone's to change.
  file.mode = st.st_uid == ::geteuid() ? static_cast<unsigned>(st.st_mode & 0777) : new_file_mode();
  return 0;
}

// The temporary file's name for the target `name`, without its random letters: a leading dot hides
// the file from listings while it is written.
std::string temporary_prefix(const std::string& name) { return "." + name.substr(0, 64) + "."; }

int create_temporary(pending_file& file) {
  for (int attempt = 0; attempt < k_name_attempts; ++attempt) {
    const std::string name = temporary_prefix(file.name) + random_letters();
    const int fd = ::openat(file.dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      file.fd = fd;
      file.temp_name = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace

pending_file::~pending_file() { discard_pending_file(*this); }

std::string open_pending_file(pending_file& file, const std::string& path) {
  discard_pending_file(file);
  file.path = path;
  file.error = 0;
  const std::size_t slash = path.rfind('/');
  file.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (file.name.empty()) return failure(path, EISDIR);
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  // Every later step names files relative to this descriptor, so a directory renamed or swapped for
  // a link in the meantime cannot send the temporary file or the rename elsewhere.
  file.dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int code = file.dir_fd < 0 ? errno : take_mode_of_target(file);
  if (code == 0) code = create_temporary(file);
  if (code == 0) return "";
  discard_pending_file(file);
  return code == k_not_regular ? path + ": not a regular file" : failure(path, code);
}

void append_to_pending_file(pending_file& file, std::string_view data) {
  if (file.error != 0) return;
  if (file.fd < 0) {
    file.error = EBADF;
    return;
  }
  while (!data.empty()) {
    const ssize_t written = ::write(file.fd, data.data(), data.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      file.error = written < 0 ? errno : EIO;
      return;
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
}

std::string commit_pending_file(pending_file& file) {
  int code = file.error != 0 ? file.error : file.fd < 0 ? EBADF : 0;
  if (code == 0 && ::fchmod(file.fd, static_cast<mode_t>(file.mode)) != 0) code = errno;
  // Written out before the rename, so that a crash leaves the old file or the whole new one.
  if (code == 0 && ::fsync(file.fd) != 0) code = errno;
  if (code == 0) {
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0) code = errno;
  }
  if (code == 0 && ::renameat(file.dir_fd, file.temp_name.c_str(), file.dir_fd, file.name.c_str()) != 0) code = errno;
  if (code == 0) file.temp_name.clear();
  discard_pending_file(file);
  return code == 0 ? "" : failure(file.path, code);
}

void discard_pending_file(pending_file& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
  if (!file.temp_name.empty() && file.dir_fd >= 0) ::unlinkat(file.dir_fd, file.temp_name.c_str(), 0);
  file.temp_name.clear();
  if (file.dir_fd >= 0) ::close(file.dir_fd);
  file.dir_fd = -1;
}

int remove_pending_leftovers(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (name.empty()) return 0;
  const std::string prefix = temporary_prefix(name);
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return 0;
  DIR* listing = ::fdopendir(dir_fd);
  if (listing == nullptr) {
    ::close(dir_fd);
    return 0;
  }
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view found = entry->d_name;
    if (found.size() != prefix.size() + k_random_letters || !found.starts_with(prefix)) continue;
    const std::string_view letters = found.substr(prefix.size());
    const bool random = std::all_of(letters.begin(), letters.end(), [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
    if (random) leftovers.emplace_back(found);
  }
  int removed = 0;
  for (const std::string& leftover : leftovers) {
    // Only a file of ours: another user's file with such a name is not one of our leftovers.
    struct stat st {};
    if (::fstatat(dir_fd, leftover.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid())
      continue;
    if (::unlinkat(dir_fd, leftover.c_str(), 0) == 0) ++removed;
  }
  ::closedir(listing);
  return removed;
}

std::string write_whole_file(const std::string& path, const std::string& content) {
  pending_file file;
  const std::string error = open_pending_file(file, path);
  if (!error.empty()) return error;
  append_to_pending_file(file, content);
  return commit_pending_file(file);
}

}  // namespace base
