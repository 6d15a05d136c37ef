#include "driver/log_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <utility>

#include "base/escape.h"
#include "base/failure.h"
#include "catalogue/settings.h"
#include "driver/incident.h"
#include "driver/shared_file.h"
#include "usage_log/syslog_frame.h"
#include "usage_log/write.h"

namespace driver {
namespace {

std::string write_failed(const std::string& path) { return "Le log dans " + path + " a échoué"; }  // UTF-8 bytes

void append(int fd, const std::string& path, std::string_view text) {
  // A write cut at the size limit would leave the start of a line for the next build's to finish.
  if (!fits_under_size_limit(fd, text.size())) {
    report_incident(base::sys_error_text(path, EFBIG), write_failed(path));
    return;
  }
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

// The usage log opened at start, or -1.
int log_fd_at_start = -1;

// Appends each text to the file open at `fd`, kept open until the process ends.
log_writer file_writer(int fd, const std::string& path) {
  return [fd, path](std::string_view text) { append(fd, path, text); };
}

}  // namespace

void open_log_at_start() {
  // The syslog daemon's socket may lie in a directory that only the group may enter: it is
  // connected to now, and the connection kept for every record of the run.
  if (const std::optional<syslog_target> target = site_syslog_target()) {
    (void)syslog_connect_at_start(target->socket_path);
    return;
  }
  if (log_fd_at_start >= 0) return;
  // Never created here: a file made with the group would carry it, and the group's file is the
  // administrators' to make (a missing one is created by open_log, as the student).
  log_fd_at_start = open_shared_file(std::string(catalogue::log_path), false).fd;
}

log_writer open_log() {
  if (const std::optional<syslog_target> target = site_syslog_target()) return open_syslog_log(*target);
  const std::string path(catalogue::log_path);
  if (log_fd_at_start >= 0) return file_writer(std::exchange(log_fd_at_start, -1), path);
  return open_log(path);
}

log_writer open_log(const std::string& path) {
  const shared_file file = open_shared_file(path);
  if (file.fd < 0) {
    report_incident(file.failure, "Impossible d'ouvrir " + path);
    return [](std::string_view) {};
  }
  return file_writer(file.fd, path);
}

log_writer open_syslog_log(const syslog_target& target) {
  return [target](std::string_view text) {
    // One record per line: a refusal of three lines arrives as three records.
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      // The daemon is the one that failed: telling it about it would only fail again.
      if (const int error = syslog_write(target, usage_log::k_syslog_info, line); error != 0)
        incident_to_file(base::sys_error_text(target.socket_path, error), syslog_failure_message(target.socket_path));
    }
  };
}

std::size_t log_text_limit() { return site_syslog_target() ? usage_log::k_syslog_max_text : std::string::npos; }

namespace {

void print_line(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

void show_and_log(const log_writer& log_write, std::string_view text) {
  print_line(text);
  log_write(usage_log::log_line(text));
}

void show_and_log(const log_writer& log_write, const usage_log::refusal kind, std::string_view detail) {
  print_line(usage_log::refusal_text(kind, detail));
  log_write(usage_log::log_line(usage_log::refusal_entry(kind, detail, log_text_limit())));
}

void log_build_entry(const log_writer& log_write, std::string_view head, analysis::name_list actors, int status,
                     std::size_t max_text, const usage_log::compiler_error* error) {
  // The common case, made in the actors' own buffer: no cut, no actor to escape.
  if (max_text == std::string::npos && !base::log_field_needs_escape(actors.text(), usage_log::k_field_end)) {
    std::string start = base::escape_log_text(head);
    if (error != nullptr) start = usage_log::compiler_error_entry(start, *error) + '\n' + start;
    log_write(actors.join_in_place(start, usage_log::k_actor_separator, usage_log::entry_tail(status) + "\n"));
    return;
  }
  if (error != nullptr) {
    log_write(usage_log::compiler_error_and_build_entry(head, *error, actors, status, max_text));
  } else {
    log_write(usage_log::build_entry(head, actors, status, max_text));
  }
}

}  // namespace driver
