#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "driver/log_writer.h"

namespace driver {

// The name whose presence in the starting directory selects the Makefile mode.
inline constexpr std::string_view makefile_name = "Makefile.2velda";

// Who runs orvik and when, computed once at start.
struct run_context {
  std::string home_dir;
  std::string group_file;
  std::string group;
  uid_t uid = 0;
  std::string uid_text;
  std::string login;
  log_writer log_write;
  std::int64_t time_offset = 0;
  std::string date_stamp;
};

// The group letter equal to `text` ignoring ASCII case, or nothing.
std::optional<std::string> find_group(std::string_view text);

// The group named by the second line of `group_file`, or "Zinconnus".
std::string read_group(const std::string& group_file);

// Login name: USER (even empty), then the terminal's login name, then the password entry; nothing if all fail.
std::optional<std::string> getlogin();

// Absolute path of the current directory as the system reports it, or nothing (errno tells why).
std::optional<std::string> current_directory();

// Absolute path of the current directory, or "(unknown)".
std::string where();

// Seconds since the usage log's epoch (usage_log::k_offset_epoch), for clock reading `now`.
std::int64_t time_offset_of(std::int64_t now);

// Local time of `now` as "YYYY-MM-DD--hh:mm:ss", or "" when it cannot be converted.
std::string date_stamp_of(std::int64_t now);

// Computes the whole run context in its fixed order, opening the usage log on the way.
run_context compute_run_context();

}  // namespace driver
