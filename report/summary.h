#pragma once

#include <string>
#include <string_view>

#include "report/sections.h"

namespace report {

// The summary that fits on a screen: the logs read and when, what the options asked, the period
// and totals, then each section the summary shows
// (groups, the lab machines when entries came through syslog, the exercises with most failures,
// those with the longest time-to-fix, the rules broken most and the exercises with most fault
// lines, the students stuck, and what was skipped), in fixed-width columns. Control bytes from the
// log are shown as \ddd.
std::string render_summary(const report_model& model);

// The section `id` alone, as the summary shows it.
std::string render_summary_section(const report_model& model, std::string_view id);

}  // namespace report
