#pragma once

#include <string_view>

namespace catalogue {

// Version text, shown in the banner and in the invocation error.
inline constexpr std::string_view version = "0.82-mobile";

// Parent directory of every library directory, used verbatim.
extern const std::string_view sources_root;
// Site script run between backquotes in the compile command; written for the shell.
extern const std::string_view gtkada_config_script;
// File the usage log is appended to.
extern const std::string_view log_path;
// Shared file that collects incident reports.
extern const std::string_view incident_file;
// Syslog facility that receives the usage log instead of `log_path` ("user", "local0" to
// "local7"); empty when the log is the file.
extern const std::string_view log_syslog;
// Local socket of the syslog daemon, used when `log_syslog` is set.
extern const std::string_view syslog_socket;
// Weekly copies of the logs that the package's logrotate stanzas keep, as written at configure time.
extern const std::string_view log_keep_weeks;
// Key file of orvik-report --anonymise, whose pseudonyms stay the same under the same key.
extern const std::string_view anonymise_key_path;
// Whether a first-year build that a fault of the student's program ends logs the rule broken.
extern const bool log_faults;
// Whether a failed first-year build logs the compiler's first error; the compiler's standard error
// then goes through a pipe that orvik reads and copies to its own.
extern const bool log_compiler_errors;

}  // namespace catalogue
