#include "driver/usage_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "base/escape.h"
#include "base/failure.h"
#include "catalogue/settings.h"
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
    report_incident(base::sys_error_text(path, errno), write_failed(path));
  } else if (static_cast<std::size_t>(written) != text.size()) {
    report_incident("Sys_error(\"" + path + ": short write, " + std::to_string(written) + " of " +
                        std::to_string(text.size()) + " bytes\")",
                    write_failed(path));
  }
}

}  // namespace

log_writer open_log() {
  if (const std::optional<syslog_target> target = site_syslog_target()) return open_syslog_log(*target);
  return open_log(std::string(catalogue::log_path));
}

log_writer open_log(const std::string& path) {
  const shared_file file = open_shared_file(path);
  if (file.fd < 0) {
    report_incident(file.failure, "Impossible d'ouvrir " + path);
    return [](std::string_view) {};
  }
  // Kept open until the process ends.
  return [fd = file.fd, path](std::string_view text) { append(fd, path, text); };
}

log_writer open_syslog_log(const syslog_target& target) {
  return [target](std::string_view text) {
    // One record per line: a refusal of three lines arrives as three records.
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      // The daemon is the one that failed: telling it about it would only fail again.
      if (const int error = syslog_write(target, k_syslog_info, line); error != 0)
        incident_to_file(base::sys_error_text(target.socket_path, error), syslog_failure_message(target.socket_path));
    }
  };
}

std::size_t log_text_limit() { return site_syslog_target() ? k_syslog_max_text : std::string::npos; }

std::string log_line(std::string_view text) {
  // A login or a directory holding a line end must not split the line or forge another one.
  std::string line = base::escape_log_text(text);
  line += '\n';
  return line;
}

void show_and_log(const log_writer& log_write, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  log_write(log_line(text));
}

std::string run_record(std::int64_t time_offset, std::string_view date_stamp, std::string_view group,
                       std::string_view login, long long uid) {
  std::string record = std::to_string(time_offset);
  for (const std::string_view field : {date_stamp, group, login}) {
    record += '#';
    record += field;
  }
  record += '#';
  record += std::to_string(uid);
  record += '#';
  return record;
}

namespace {

// Appends to `entry` the source as the log names it: "<directory>/<source_name> (<size> bytes) ".
void append_source(std::string& entry, std::string_view directory, std::string_view source_name,
                   long long source_size) {
  entry += directory;
  entry += '/';
  entry += source_name;
  entry += " (";
  entry += std::to_string(source_size);
  entry += " bytes) ";
}

}  // namespace

std::string build_entry_head(std::string_view record, std::string_view directory, std::string_view source_name,
                             long long source_size) {
  std::string head(record);
  head += " compile ";
  append_source(head, directory, source_name, source_size);
  return head;
}

std::string fault_entry(std::string_view record, int rule, std::string_view directory, std::string_view source_name,
                        long long source_size, std::int64_t line, std::int64_t column) {
  std::string entry(record);
  entry += " regle ";
  entry += std::to_string(rule);
  entry += ' ';
  append_source(entry, directory, source_name, source_size);
  entry += std::to_string(line);
  entry += ':';
  entry += std::to_string(column);
  return entry;
}

namespace {

// What ends a build entry: " .. " and the outcome of exit status `status`.
std::string entry_tail(const int status) {
  return status == 0 ? " ..   *OK*" : " ..   *ERREUR* " + std::to_string(status);
}

}  // namespace

std::string build_entry(std::string_view head, const analysis::name_list& actors, int status, std::size_t max_text) {
  // Escaped piece by piece, so that the cut measures the line as it is written. Actor names
  // are identifiers: a million of them are copied only if one holds a control byte.
  const std::string tail = entry_tail(status);
  std::string line;
  if (!base::log_text_needs_escape(actors.text())) {
    line = syslog_build_entry(base::escape_log_text(head), actors, tail, max_text);
  } else {
    analysis::name_list escaped_actors;
    for (const std::string_view actor : actors) escaped_actors.push_back(base::escape_log_text(actor));
    line = syslog_build_entry(base::escape_log_text(head), escaped_actors, tail, max_text);
  }
  line += '\n';
  return line;
}

void log_build_entry(const log_writer& log_write, std::string_view head, analysis::name_list actors, int status,
                     std::size_t max_text) {
  // The common case, made in the actors' own buffer: no cut, no actor to escape.
  if (max_text == std::string::npos && !base::log_text_needs_escape(actors.text())) {
    log_write(actors.join_in_place(base::escape_log_text(head), ", ", entry_tail(status) + "\n"));
    return;
  }
  log_write(build_entry(head, actors, status, max_text));
}

}  // namespace driver
