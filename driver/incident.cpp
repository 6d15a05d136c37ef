#include "driver/incident.h"

#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "base/escape.h"
#include "base/failure.h"
#include "catalogue/settings.h"
#include "driver/shared_file.h"
#include "driver/syslog_sink.h"
#include "usage_log/syslog_frame.h"

namespace driver {

std::string incident_line(std::string_view failure, std::string_view message) {
  std::string text(message);
  text += "  :  ";
  text += failure;
  std::string line = base::escape_incident_text(text);
  line += '\n';
  return line;
}

namespace {

// The incident file opened at start, or -1.
int incident_fd_at_start = -1;

// Many students' processes report into one file: O_APPEND and a single write keep lines whole.
void write_incident_line(int fd, std::string_view line) {
  // Half an incident line would be finished by the next one: better none.
  if (!fits_under_size_limit(fd, line.size())) return;
  ssize_t written;
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
}

void append_site_incident_line(std::string_view line) {
  if (incident_fd_at_start >= 0) {
    write_incident_line(incident_fd_at_start, line);
  } else {
    append_incident_line(std::string(catalogue::incident_file), line);
  }
}

}  // namespace

void append_incident_line(const std::string& path, std::string_view line) {
  const shared_file file = open_shared_file(path);
  if (file.fd < 0) return;  // nothing is left to report a failure to
  write_incident_line(file.fd, line);
  ::close(file.fd);
}

void open_incident_file_at_start() {
  // Never created here, for the reason open_log_at_start gives.
  if (incident_fd_at_start < 0)
    incident_fd_at_start = open_shared_file(std::string(catalogue::incident_file), false).fd;
}

void incident_to_file(std::string_view failure, std::string_view message) {
  append_site_incident_line(incident_line(failure, message));
}

void report_incident(std::string_view failure, std::string_view message) {
  const std::string line = incident_line(failure, message);
  append_site_incident_line(line);
  const std::optional<syslog_target> target = site_syslog_target();
  if (!target) return;
  // A daemon that cannot take the incident is itself an incident, for the file alone.
  if (const int error = syslog_write(*target, usage_log::k_syslog_err, line); error != 0)
    incident_to_file(base::sys_error_text(target->socket_path, error), syslog_failure_message(target->socket_path));
}

}  // namespace driver
