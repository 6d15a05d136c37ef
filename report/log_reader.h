#pragma once

#include <sys/stat.h>

#include <cstddef>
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

// Streams the lines of the log at `path` to `on_line` through one fixed buffer: "-" is standard
// input, a name ending in ".gz" is gunzipped, any other must be a regular file (`open_log_file`). Returns "" when the
// whole log was read, otherwise the system's or zlib's description of the failure.
std::string read_log(const std::string& path, const line_handler& on_line);

}  // namespace report
