#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace driver {

// Appends a text to the usage log; never fails.
using log_writer = std::function<void(std::string_view)>;

// Opens the usage log for appending; on failure files an incident and returns a writer that drops its text.
log_writer open_log();

// Opens the usage log at `path` instead: appended to, created 0666 less umask, never truncated.
log_writer open_log(const std::string& path);

// Shows `text` and a line end on standard output, flushed, then logs `text` alone.
void dlog(const log_writer& log_write, std::string_view text);

// The prefix of a build entry: "time_offset#date_stamp#groupe#login#uid#".
std::string run_record(std::int64_t time_offset, std::string_view date_stamp, std::string_view groupe,
                       std::string_view login, long long uid);

// First half of a build entry, up to and including " .. ".
std::string build_entry_start(std::string_view record, std::string_view directory, std::string_view source_name,
                              long long source_size, const std::vector<std::string>& actors);

// Second half of a build entry for exit status `status`, with its line end.
std::string build_entry_end(int status);

}  // namespace driver
