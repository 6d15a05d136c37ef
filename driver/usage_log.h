#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace driver {

// Appends a text to the usage log in one write; never fails.
using log_writer = std::function<void(std::string_view)>;

// Opens the usage log for appending; on failure files an incident and returns a writer that drops its text.
log_writer open_log();

// Opens the usage log at `path` instead: appended to, never truncated, used only when it is a
// regular file or a character device, created with mode 0666 when missing.
log_writer open_log(const std::string& path);

// One line of the usage log: `text` with its control bytes escaped, then a line end.
std::string log_line(std::string_view text);

// Shows `text` and a line end on standard output, flushed, then logs it as one line.
void dlog(const log_writer& log_write, std::string_view text);

// The prefix of a build entry: "time_offset#date_stamp#groupe#login#uid#".
std::string run_record(std::int64_t time_offset, std::string_view date_stamp, std::string_view groupe,
                       std::string_view login, long long uid);

// A build entry up to and including " .. ", known before the compile runs; not yet escaped.
std::string build_entry_start(std::string_view record, std::string_view directory, std::string_view source_name,
                              long long source_size, const std::vector<std::string>& actors);

// The whole build entry, as one log line: `start`, then the outcome of exit status `status`.
std::string build_entry(std::string_view start, int status);

}  // namespace driver
