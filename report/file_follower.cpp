/*
 * Follows a log by its name without ever blocking. Each read goes through `poll` with a zero
 * timeout, and `split_lines` turns the bytes into lines, keeping an unfinished line in `partial`
 * and skipping one that grows past `k_max_line`. `follow_lines` first drains the file renamed
 * away, then rewinds the current file if it shrank below what was read, drains it, and compares
 * the device and inode behind the name with the open file's to spot a rotation. A rotation moves
 * the current file into `previous` and opens the new one. `start_following` must come first, and
 * `stop_following` closes both files.
 */
#include "report/file_follower.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace report {
namespace {

// Bytes asked for in each read.
constexpr std::size_t k_chunk = 256 * 1024;

void close_file(followed_file& file) {
  // A file that was never opened (-1) and standard input (0) are not closed; resetting leaves the
  // slot unopened, with fd -1 again.
  if (file.fd > STDIN_FILENO) ::close(file.fd);
  file = {};
}

// Passes the lines of `data` that end in it, keeping the start of the last one in `file.partial`.
void split_lines(followed_file& file, const char* begin, const char* end, const line_handler& on_line) {
  while (begin < end) {
    const char* const newline =
        static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
    const char* const stop = newline != nullptr ? newline : end;
    const auto length = static_cast<std::size_t>(stop - begin);
    // Once the kept start and this piece together pass `k_max_line`, what was kept is dropped and
    // the rest of the line up to its end is skipped.
    if (!file.cut && file.partial.size() + length > k_max_line) {
      file.cut = true;
      file.partial.clear();
    }
    if (newline == nullptr) {
      if (!file.cut) file.partial.append(begin, length);
      return;
    }
    if (file.cut) {
      // A cut line is passed empty with `whole` false; `cut` is then cleared for the next line.
      on_line({}, false);
    } else if (file.partial.empty()) {
      // Nothing kept from an earlier read: the line is passed straight from the buffer, with no
      // copy.
      on_line(std::string_view(begin, length), true);
    } else {
      file.partial.append(begin, length);
      on_line(file.partial, true);
      file.partial.clear();
    }
    file.cut = false;
    begin = newline + 1;
  }
}

// Reads what `file` holds past what was read, without ever waiting: standard input may be a pipe.
std::string drain(followed_file& file, const line_handler& on_line, std::uint64_t& bytes) {
  if (file.fd < 0) return "";
  std::vector<char> buffer(k_chunk);
  for (;;) {
    pollfd ready{file.fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, 0);
    if (polled < 0 && errno == EINTR) continue;
    // Nothing ready ends the drain; POLLHUP and POLLERR still lead to a read, so that the end or
    // the error is seen.
    if (polled <= 0 || (ready.revents & (POLLIN | POLLHUP | POLLERR)) == 0) return "";
    const ssize_t got = ::read(file.fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::strerror(errno);
    // End of what the file holds for now; a regular file always polls as readable, so this is how
    // its drain ends.
    if (got == 0) return "";
    // `offset` is what `follow_lines` compares with the file's size to spot a truncation.
    file.offset += static_cast<std::uint64_t>(got);
    bytes += static_cast<std::uint64_t>(got);
    split_lines(file, buffer.data(), buffer.data() + got, on_line);
  }
}

std::string open_followed(followed_file& file, const std::string& path) {
  struct stat st {};
  std::string error;
  const int fd = open_log_file(path, st, error);
  if (fd < 0) return error;
  // Reset only once the open succeeded, so a failure leaves `file` as it was.
  file = {};
  file.fd = fd;
  // Device and inode identify the open file, so that a new file under the same name can be told
  // apart.
  file.dev = st.st_dev;
  file.ino = st.st_ino;
  return "";
}

}  // namespace

std::string start_following(file_follower& f, const std::string& path) {
  // A second start closes whatever the first one left open.
  stop_following(f);
  f.path = path;
  if (path == "-") {
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0) return std::strerror(errno);
    f.current.fd = STDIN_FILENO;
    f.current.dev = st.st_dev;
    f.current.ino = st.st_ino;
    return "";
  }
  // The name must be longer than ".gz" itself to count as compressed.
  if (path.size() > 3 && path.ends_with(".gz")) return "a compressed log does not grow: it cannot be followed";
  return open_followed(f.current, path);
}

std::string follow_lines(file_follower& f, const line_handler& on_line, std::uint64_t& bytes) {
  // What the writer of the file renamed away added since.
  std::string error = drain(f.previous, on_line, bytes);
  if (!error.empty()) return error;
  followed_file& file = f.current;
  struct stat st {};
  if (f.path != "-" && ::fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) < file.offset) {
    // Truncated in place: what it holds now was written since.
    if (::lseek(file.fd, 0, SEEK_SET) != 0) return std::strerror(errno);
    // For example, 5000 bytes read and a size now of 1200: everything is read again from byte 0,
    // and the half line kept is dropped.
    file.offset = 0;
    file.partial.clear();
    file.cut = false;
  }
  error = drain(file, on_line, bytes);
  if (!error.empty() || f.path == "-") return error;
  // A missing name is a rotation under way: the new file comes later.
  if (::stat(f.path.c_str(), &st) != 0 || (st.st_dev == file.dev && st.st_ino == file.ino)) return "";
  followed_file next;
  error = open_followed(next, f.path);
  if (!error.empty()) return error;
  // Only one old file is kept: the one from the rotation before is closed here.
  close_file(f.previous);
  f.previous = std::move(file);
  f.current = std::move(next);
  // The new file is read from its start in the same call.
  return drain(f.current, on_line, bytes);
}

void stop_following(file_follower& f) {
  close_file(f.previous);
  close_file(f.current);
}

}  // namespace report
