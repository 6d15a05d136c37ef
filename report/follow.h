#pragma once

#include <ctime>
#include <string>

#include "report/options.h"
#include "report/reading.h"
#include "report/sections.h"

namespace report {

// Holds SIGINT, SIGTERM and SIGHUP back from now on: following waits for them, and ends when one
// comes, with its outputs whole.
void hold_end_signals();

// Removes what a killed run left of the outputs `o` names: their temporary files.
void remove_leftovers(const options& o);

// One refresh of the outputs of `r`: finishes its tally, judges it at `now` (the clock), and
// writes the page and the CSV files that sum up, and the entry CSV files too when `last`. Leaves in
// `model` the report, saying `about`. Returns "" or the first failure.
std::string refresh_outputs(reading& r, const report_about& about, std::time_t now, bool last, report_model& model);

// Follows the last log of the options of `r`, the others read into `r` already, from its start:
// refreshes the outputs each `every` seconds when lines came and at least once a minute, until one
// of the signals held back comes; then writes the outputs a last time, with the entry CSV files.
// `sources` names the logs read. Returns the exit status.
int follow_log(reading& r, const std::string& sources);

}  // namespace report
