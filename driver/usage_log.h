#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/name_list.h"
#include "driver/syslog_sink.h"

namespace driver {

// Appends a text, one or more whole lines, to the usage log in one write; never fails.
using log_writer = std::function<void(std::string_view)>;

// Opens the usage log: the site's syslog daemon when a facility is configured (the log file is
// then never opened), else the file; on failure files an incident and returns a writer that
// drops its text.
log_writer open_log();

// Opens the usage log at `path` instead: appended to, never truncated, used only when it is a
// regular file or a character device, created with mode 0666 when missing.
log_writer open_log(const std::string& path);

// A usage log that sends each line, without its line end, as one record at priority info to the
// daemon of `target`. A record the daemon cannot take is dropped and filed as an incident in the
// incident file only.
log_writer open_syslog_log(const syslog_target& target);

// Longest text a line of this site's usage log carries whole: a syslog record's room when the
// log goes to the daemon, else no limit.
std::size_t log_text_limit();

// One line of the usage log: `text` with its control bytes escaped, then a line end.
std::string log_line(std::string_view text);

// Shows `text` and a line end on standard output, flushed, then logs it as one line.
void show_and_log(const log_writer& log_write, std::string_view text);

// The prefix of a build entry: "time_offset#date_stamp#group#login#uid#".
std::string run_record(std::int64_t time_offset, std::string_view date_stamp, std::string_view group,
                       std::string_view login, long long uid);

// The part of a build entry before its actors: "<record> compile <directory>/<source_name> (<size> bytes) ".
std::string build_entry_head(std::string_view record, std::string_view directory, std::string_view source_name,
                             long long source_size);

// A fault entry, the line a first-year build that a fault of the student's program ends leaves
// with fault logging on, without its line end: "<record> regle <rule> <directory>/<source_name>
// (<source_size> bytes) <line>:<column>".
std::string fault_entry(std::string_view record, int rule, std::string_view directory, std::string_view source_name,
                        long long source_size, std::int64_t line, std::int64_t column);

// The whole build entry as one log line: `head`, the actors joined by ", ", " .. ", the outcome
// of exit status `status`, control bytes escaped, and a line end. When the text would be longer
// than `max_text`, the actors list is cut after a whole name and followed by " ...".
std::string build_entry(std::string_view head, const analysis::name_list& actors, int status,
                        std::size_t max_text = std::string::npos);

// Writes that same build entry to `log_write` in one call. When nothing is cut or escaped, the
// line is made in the buffer of `actors`, so that the names of a huge program are not held twice.
void log_build_entry(const log_writer& log_write, std::string_view head, analysis::name_list actors, int status,
                     std::size_t max_text = std::string::npos);

}  // namespace driver
