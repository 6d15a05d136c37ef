#pragma once

#include <string>

#include "report/tally.h"

namespace report {

// The page: inline CSS, charts as inline SVG (builds per day by outcome, hour by weekday,
// success rate per group, builds per lab machine when entries came through syslog, exercises by
// failures, median time-to-fix per exercise, fault lines by rule, libraries used) and the
// summary's tables.
// Every text from the log is escaped; a content security policy forbids scripts besides.
std::string render_html(const tally& t, const std::string& sources);

}  // namespace report
