#include "driver/usage_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "catalogue/failure.h"
#include "catalogue/settings.h"
#include "driver/escape.h"
#include "driver/incident.h"
#include "driver/shared_file.h"

namespace driver {
namespace {

std::string write_failed(const std::string& path) { return "Le log dans " + path + " a échoué"; }  // UTF-8 bytes

void append(int fd, const std::string& path, std::string_view text) {
  // Exactly one write per text: with O_APPEND, the lines of simultaneous builds then never mix.
  // The rest of a short write is not written after it, where another build's line may already be.
  ssize_t written;
  do {
    written = ::write(fd, text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  if (written < 0) {
    vrai_pb(catalogue::sys_error_text(path, errno), write_failed(path));
  } else if (static_cast<std::size_t>(written) != text.size()) {
    vrai_pb("Sys_error(\"" + path + ": short write, " + std::to_string(written) + " of " + std::to_string(text.size()) +
                " bytes\")",
            write_failed(path));
  }
}

}  // namespace

log_writer open_log() { return open_log(std::string(catalogue::log_path)); }

log_writer open_log(const std::string& path) {
  const shared_file file = open_shared_file(path);
  if (file.fd < 0) {
    vrai_pb(file.failure, "Impossible d'ouvrir " + path);
    return [](std::string_view) {};
  }
  // Kept open until the process ends.
  return [fd = file.fd, path](std::string_view text) { append(fd, path, text); };
}

std::string log_line(std::string_view text) {
  // A login or a directory holding a line end must not split the line or forge another one.
  std::string line = escape_log_text(text);
  line += '\n';
  return line;
}

void dlog(const log_writer& log_write, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  log_write(log_line(text));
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

std::string build_entry(std::string_view start, int status) {
  std::string entry(start);
  entry += status == 0 ? "  *OK*" : "  *ERREUR* " + std::to_string(status);
  return log_line(entry);
}

}  // namespace driver
