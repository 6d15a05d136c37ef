#include "driver/usage_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "catalogue/failure.h"
#include "catalogue/settings.h"
#include "driver/incident.h"

namespace driver {
namespace {

void append(int fd, const std::string& path, std::string_view text) {
  // One write per entry: O_APPEND writes of concurrent builds then never interleave.
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int err = written < 0 ? errno : EIO;
      vrai_pb(catalogue::sys_error_text(path, err), "Le log dans " + path + " a échoué");  // UTF-8 bytes
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

log_writer open_log() { return open_log(std::string(catalogue::log_path)); }

log_writer open_log(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    vrai_pb(catalogue::sys_error_text(path, errno), "Impossible d'ouvrir " + path);
    return [](std::string_view) {};
  }
  // Kept open until the process ends.
  return [fd, path](std::string_view text) { append(fd, path, text); };
}

void dlog(const log_writer& log_write, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  log_write(text);
}

std::string run_record(std::int64_t time_offset, std::string_view date_stamp, std::string_view groupe,
                       std::string_view login, long long uid) {
  std::string record = std::to_string(time_offset);
  for (const std::string_view field : {date_stamp, groupe, login}) {
    record += '#';
    record += field;
  }
  record += '#';
  record += std::to_string(uid);
  record += '#';
  return record;
}

std::string build_entry_start(std::string_view record, std::string_view directory, std::string_view source_name,
                              long long source_size, const std::vector<std::string>& actors) {
  std::string entry(record);
  entry += " compile ";
  entry += directory;
  entry += '/';
  entry += source_name;
  entry += " (";
  entry += std::to_string(source_size);
  entry += " bytes) ";
  for (std::size_t i = 0; i < actors.size(); ++i) {
    if (i > 0) entry += ", ";
    entry += actors[i];
  }
  entry += " .. ";
  return entry;
}

std::string build_entry_end(int status) {
  if (status == 0) return "  *OK*\n";
  return "  *ERREUR* " + std::to_string(status) + "\n";
}

}  // namespace driver
