#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "analysis/name_list.h"
#include "driver/syslog_sink.h"
#include "usage_log/format.h"
#include "usage_log/write.h"

// The sink of the usage log: the file or the syslog daemon that each line goes to in one write.
// What a line holds is usage_log's (usage_log/write.h).

namespace driver {

// Appends a text, one or more whole lines, to the usage log in one write; never fails.
using log_writer = std::function<void(std::string_view)>;

// Opens the site's usage log file, when the log is the file and the file exists, and keeps it for
// open_log(); when the log goes to the syslog daemon, connects to the daemon's socket instead and
// keeps the connection for the run (syslog_connect_at_start). Called at start, while orvik still
// holds the group that alone may write to the log of a packaged install, or reach its syslog
// socket. A failure is not reported here: the first write meets it again, as the student.
void open_log_at_start();

// Opens the usage log: the file kept by open_log_at_start() when there is one; else the site's
// syslog daemon when a facility is configured (the log file is
// then never opened), else the file; on failure files an incident and returns a writer that
// drops its text.
log_writer open_log();

// Opens the usage log at `path` instead: appended to, never truncated, used only when it is a
// regular file or a character device, created with mode 0666 when missing. A line that would take
// the file past this process's size limit is not written, and filed as an incident.
log_writer open_log(const std::string& path);

// A usage log that sends each line, without its line end, as one record at priority info to the
// daemon of `target`. A record the daemon cannot take is dropped and filed as an incident in the
// incident file only.
log_writer open_syslog_log(const syslog_target& target);

// Longest text a line of this site's usage log carries whole: a syslog record's room when the
// log goes to the daemon, else no limit.
std::size_t log_text_limit();

// Shows `text` and a line end on standard output, flushed, then logs it as one line.
void show_and_log(const log_writer& log_write, std::string_view text);

// Shows the text of refusal `kind` with `detail` as show_and_log does, then logs it as the log
// spells it: the detail escaped as a field, the line cut to this site's log_text_limit().
void show_and_log(const log_writer& log_write, usage_log::refusal kind, std::string_view detail = {});

// Writes the build entry of `head` (usage_log::build_entry_head), `actors` and exit status
// `status` to `log_write` in one call, as usage_log::build_entry makes it; with `error`, its
// compiler-error line comes first in the same call, as usage_log::compiler_error_and_build_entry
// makes the two. When nothing is cut and no actor is escaped, the text is made in the buffer of
// `actors`, so that the names of a huge program are not held twice.
void log_build_entry(const log_writer& log_write, std::string_view head, analysis::name_list actors, int status,
                     std::size_t max_text = std::string::npos, const usage_log::compiler_error* error = nullptr);

}  // namespace driver
