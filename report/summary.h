#pragma once

#include <string>

#include "report/tally.h"

namespace report {

// How many rows the summary and the page list of exercises and of stuck students.
inline constexpr std::size_t k_top_rows = 10;

// The summary that fits on a screen: period, totals, groups, the lab machines (when entries came
// through syslog), the exercises with most failures, those with the longest time-to-fix, the
// rules broken most and the exercises with most fault lines,
// the students stuck, and what was skipped. Control bytes from the log are shown as \ddd.
std::string render_summary(const tally& t);

}  // namespace report
