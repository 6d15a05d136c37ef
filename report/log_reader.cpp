#include "report/log_reader.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace report {
namespace {

constexpr std::size_t k_chunk = 256 * 1024;

// One open log: a plain file descriptor, or the same read through zlib.
struct log_file {
  int fd = -1;
  gzFile gz = nullptr;
};

// Reads up to `size` bytes; returns the count, 0 at the end, -1 with `error` set on failure.
long read_some(log_file& file, char* data, std::size_t size, std::string& error) {
  if (file.gz != nullptr) {
    const int got = gzread(file.gz, data, static_cast<unsigned>(size));
    int code = Z_OK;
    const char* text = gzerror(file.gz, &code);
    // At the end, Z_BUF_ERROR says the compressed stream was cut short.
    if (got < 0 || (got == 0 && code != Z_OK)) {
      error = code == Z_ERRNO ? std::strerror(errno) : text;
      return -1;
    }
    return got;
  }
  for (;;) {
    const ssize_t got = ::read(file.fd, data, size);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) error = std::strerror(errno);
    return static_cast<long>(got);
  }
}

std::string stream_lines(log_file& file, const line_handler& on_line, read_extent& extent) {
  std::vector<char> buffer(k_chunk);
  std::string carry;  // the start of a line that crosses the end of the buffer
  bool cut = false;   // the current line passed `k_max_line` and is being skipped
  std::string error;
  for (;;) {
    const std::uint64_t room = extent.limit - extent.read;
    if (room == 0) break;
    const long got =
        read_some(file, buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(room, buffer.size())), error);
    if (got < 0) return error;
    if (got == 0) break;
    extent.read += static_cast<std::uint64_t>(got);
    const char* begin = buffer.data();
    const char* const end = begin + got;
    while (begin < end) {
      const char* const newline =
          static_cast<const char*>(std::memchr(begin, '\n', static_cast<std::size_t>(end - begin)));
      const char* const stop = newline != nullptr ? newline : end;
      const std::size_t length = static_cast<std::size_t>(stop - begin);
      if (!cut && carry.size() + length > k_max_line) {
        cut = true;
        carry.clear();
      }
      if (newline == nullptr) {
        if (!cut) carry.append(begin, length);
        break;
      }
      if (cut) {
        on_line({}, false);
      } else if (carry.empty()) {
        on_line(std::string_view(begin, length), true);
      } else {
        carry.append(begin, length);
        on_line(carry, true);
        carry.clear();
      }
      cut = false;
      begin = newline + 1;
    }
  }
  // A last line without a line end is still a line.
  if (cut)
    on_line({}, false);
  else if (!carry.empty())
    on_line(carry, true);
  return "";
}

bool ends_with_gz(const std::string& path) { return path.size() > 3 && path.ends_with(".gz"); }

// Why a file that is not a regular file is not read as a log; "" for a regular file.
std::string refusal(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (S_ISFIFO(st.st_mode))
    return "a FIFO, not a regular file (to read it, name - and redirect standard input from it)";
  if (S_ISCHR(st.st_mode)) return "a character device, not a regular file";
  if (S_ISBLK(st.st_mode)) return "a block device, not a regular file";
  if (S_ISSOCK(st.st_mode)) return "a socket, not a regular file";
  return "not a regular file";
}

}  // namespace

int open_log_file(const std::string& path, struct stat& st, std::string& error) {
  // Looked at before it is opened: opening a device can act on it (a tape rewinds).
  if (::stat(path.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return -1;
  }
  error = refusal(st);
  if (!error.empty()) return -1;
  // O_NONBLOCK: a FIFO put at the path since the look would make the open wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    error = std::strerror(errno);
  } else {
    error = refusal(st);
    if (error.empty() && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error = std::strerror(errno);
  }
  if (error.empty()) return fd;
  ::close(fd);
  return -1;
}

std::string read_log(const std::string& path, const line_handler& on_line) {
  read_extent whole;
  return read_log(path, on_line, whole);
}

std::string read_log(const std::string& path, const line_handler& on_line, read_extent& extent) {
  log_file file;
  const bool standard_input = path == "-";
  std::string error;
  struct stat st {};
  file.fd = standard_input ? STDIN_FILENO : open_log_file(path, st, error);
  if (file.fd < 0) return error;
  if (!standard_input && ends_with_gz(path)) {
    file.gz = gzdopen(file.fd, "rb");
    if (file.gz == nullptr) {
      ::close(file.fd);
      return "cannot start gzip decompression";
    }
    gzbuffer(file.gz, static_cast<unsigned>(k_chunk));
  }
  error = stream_lines(file, on_line, extent);
  if (file.gz != nullptr)
    gzclose(file.gz);
  else if (!standard_input)
    ::close(file.fd);
  return error;
}

}  // namespace report
