#pragma once

#include <string>
#include <string_view>

namespace base {

// An output file being written: a temporary file with a random name, created exclusively in the
// directory of its target `path`, that takes the target's place only when committed. Until then
// the target is left as it was; a file neither committed nor discarded is discarded when destroyed.
struct pending_file {
  std::string path;       // the target
  std::string temp_name;  // the temporary file's name in the target's directory
  std::string name;       // the target's name in that directory
  int dir_fd = -1;        // the target's directory, held open so that both names stay in it
  int fd = -1;            // the temporary file; -1 when none is open
  unsigned mode = 0;      // the permissions the committed file takes
  int error = 0;          // the first failure of a write (an errno value); 0 while all is well

  pending_file() = default;
  pending_file(const pending_file&) = delete;
  pending_file& operator=(const pending_file&) = delete;
  ~pending_file();
};

// Opens `file` for the target `path`: the new file will take the permissions of the regular file
// at `path`, or 0644 less the umask when there is none or it is a symbolic link, which is replaced
// and never followed. Returns "" or "<path>: <error text>"; a directory, device, FIFO or socket at
// `path` is refused.
std::string open_pending_file(pending_file& file, const std::string& path);

// Appends `data` to the temporary file; a failure is kept in `file.error` for the commit to report.
void append_to_pending_file(pending_file& file, std::string_view data);

// Writes the temporary file out and renames it onto the target. Returns "" when the target holds
// every byte appended, else "<path>: <error text>" with the temporary file removed and the target
// left as it was.
std::string commit_pending_file(pending_file& file);

// Removes the temporary file, the target left as it was.
void discard_pending_file(pending_file& file);

// Removes the temporary files that pending files for the target `path` left behind when their
// process was killed: regular files of this user named as `open_pending_file` names them. Returns
// how many were removed.
int remove_pending_leftovers(const std::string& path);

// Writes `content` as the whole of the file at `path` through a pending file. Returns "" when the
// file holds every byte, else "<path>: <error text>" with the file at `path` left as it was.
std::string write_whole_file(const std::string& path, const std::string& content);

}  // namespace base
