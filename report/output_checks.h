#pragma once

#include <string>
#include <string_view>

#include "report/options.h"

namespace report {

// Every file that --csv writes in its directory.
inline constexpr std::string_view k_csv_file_names[] = {
    "attempts.csv", "builds.csv", "faults.csv", "errors.csv", "students.csv", "exercises.csv",
    "progress.csv", "stuck.csv",  "groups.csv", "hosts.csv",  "skipped.csv",  "identities.csv",
};

// Looks, before anything is read or written, at the logs and outputs `o` names: each log must open
// as a regular file, the --csv directory must not be one that everyone may write to, and no output
// may be one of the logs. Returns "" or the one-line message that refuses the run.
std::string check_paths(const options& o);

}  // namespace report
