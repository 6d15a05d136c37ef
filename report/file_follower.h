#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "report/log_reader.h"

namespace report {

// One open file being followed: how far it was read, and the start of a line whose end has not
// come yet.
struct followed_file {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  std::uint64_t offset = 0;  // bytes read from it
  std::string partial;       // the start of the line being written
  bool cut = false;          // that line passed `k_max_line`: its bytes are skipped
};

// A log followed by its name, as it grows: when the name comes to stand for a new file (the log
// rotated by a rename), the rest of the old file is read, then the new one from its start, and the
// old file is still read for what its writer adds until the next rotation; when the file shrinks
// (truncated in place after a copy), it is read from its start again. "-" is standard input.
struct file_follower {
  std::string path;
  followed_file current, previous;
};

// Opens `path` to follow it from its start. Returns "" or what is wrong: the system's description,
// a file that is not a regular one (log_reader.h), or a compressed log, which cannot grow.
std::string start_following(file_follower& f, const std::string& path);

// Passes each line completed since the last call to `on_line`, without its line end (a line
// longer than `k_max_line` as cut, `whole` false), and adds the bytes read to `bytes`. A line
// without its end yet waits for the next call. Returns "" or the system's description of a
// failure, after passing what could be read.
std::string follow_lines(file_follower& f, const line_handler& on_line, std::uint64_t& bytes);

// Closes what `f` holds open.
void stop_following(file_follower& f);

}  // namespace report
