#include "report/output_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "report/log_reader.h"

namespace report {
namespace {

constexpr std::string_view k_ask_for_help = " (orvik-report --help lists the options)";

// A log as the checks see it: its name as given and the file it is.
struct opened_log {
  std::string name;
  dev_t device;
  ino_t inode;
};

// The log that the file at `output` is, or nullptr; an output that does not exist yet is none.
const opened_log* log_at(const std::vector<opened_log>& logs, const std::string& output) {
  struct stat st {};
  if (::stat(output.c_str(), &st) != 0) return nullptr;
  for (const opened_log& log : logs) {
    if (log.device == st.st_dev && log.inode == st.st_ino) return &log;
  }
  return nullptr;
}

}  // namespace

std::string check_paths(const options& o) {
  std::vector<opened_log> logs;
  for (const std::string& name : o.logs) {
    struct stat st {};
    if (name == "-") {
      // Standard input redirected from a file is a log like the others.
      if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode))
        logs.push_back({"standard input", st.st_dev, st.st_ino});
      continue;
    }
    std::string error;
    const int fd = open_log_file(name, st, error);
    if (fd < 0) return name + ": " + error;
    ::close(fd);
    logs.push_back({name, st.st_dev, st.st_ino});
  }
  if (!o.csv_dir.empty()) {
    struct stat st {};
    // Anyone could plant files and links among the CSV files in such a directory, sticky or not.
    if (::stat(o.csv_dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_IWOTH) != 0)
      return "--csv " + o.csv_dir + " is a directory everyone may write to; name one of your own" +
             std::string(k_ask_for_help);
    // Another user's directory, or a link another user made (in a shared directory, say), would
    // have the files written where that user chose, or changed by that user afterwards.
    struct stat link {};
    const uid_t me = ::geteuid();
    if ((::lstat(o.csv_dir.c_str(), &link) == 0 && S_ISLNK(link.st_mode) && link.st_uid != me) ||
        (::stat(o.csv_dir.c_str(), &st) == 0 && st.st_uid != me))
      return "--csv " + o.csv_dir + " belongs to another user; name a directory of your own" +
             std::string(k_ask_for_help);
    for (const std::string_view file : k_csv_file_names) {
      const opened_log* log = log_at(logs, o.csv_dir + "/" + std::string(file));
      if (log != nullptr)
        return "--csv " + o.csv_dir + " would replace the log " + log->name + std::string(k_ask_for_help);
    }
  }
  if (!o.html_file.empty()) {
    const opened_log* log = log_at(logs, o.html_file);
    if (log != nullptr)
      return "--html " + o.html_file + " would replace the log " + log->name + std::string(k_ask_for_help);
  }
  return "";
}

}  // namespace report
