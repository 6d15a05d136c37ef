#pragma once

#include <string>

#include "report/sections.h"

namespace report {

// The page: inline CSS, what it shows (logs read, periods asked and found, groups kept, whether
// anonymised, when made), the headline's figures, then each section the page shows, with its chart
// as inline SVG (builds per day, week, month or year by outcome, hour by weekday, success rate per
// group, builds per lab machine when entries came through syslog, exercises by failures, median
// time-to-fix per exercise, fault lines by rule, libraries used) and its table.
// Every text from the log is escaped; a content security policy forbids scripts besides.
std::string render_html(const report_model& model);

}  // namespace report
