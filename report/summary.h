#pragma once

#include <string>

#include "report/sections.h"

namespace report {

// The summary that fits on a screen: the logs read and when, what the options asked, the period
// and totals, then each section the summary shows
// (groups, the lab machines when entries came through syslog, the exercises with most failures,
// those with the longest time-to-fix, the rules broken most and the exercises with most fault
// lines, the students stuck, and what was skipped), in fixed-width columns. Control bytes from the
// log are shown as \ddd.
std::string render_summary(const report_model& model);

}  // namespace report
