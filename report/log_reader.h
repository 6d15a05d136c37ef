#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace report {

// Lines longer than this are not parsed; they are passed as cut, with `whole` false.
inline constexpr std::size_t k_max_line = 1 << 20;

// Receives each line of a log without its line end; `whole` is false for a line cut at `k_max_line`.
using line_handler = std::function<void(std::string_view line, bool whole)>;

// Opens the log file at `path` for reading and fills `st`; returns its descriptor, or -1 with
// `error` set: the system's description, or what the file is when it is neither a regular file nor
// a directory (a FIFO, a device, a socket: a stream that may never end). Never waits on a FIFO.
int open_log_file(const std::string& path, struct stat& st, std::string& error);

// How much of a log is read: at most `limit` bytes (gunzipped), of which `read` were read.
struct read_extent {
  std::uint64_t limit = UINT64_MAX;
  std::uint64_t read = 0;
};

// Streams the lines of the log at `path` to `on_line` through one fixed buffer: "-" is standard
// input, a name ending in ".gz" is gunzipped, any other must be a regular file (`open_log_file`). Returns "" when the
// whole log was read, otherwise the system's or zlib's description of the failure.
std::string read_log(const std::string& path, const line_handler& on_line);

// The same, stopping after `extent.limit` bytes: a log read a second time is read as far as the
// first time, whatever was appended since.
std::string read_log(const std::string& path, const line_handler& on_line, read_extent& extent);

}  // namespace report
