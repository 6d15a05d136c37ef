#pragma once

#include <string>

#include "report/options.h"
#include "report/reading.h"

namespace report {

// Holds SIGINT, SIGTERM and SIGHUP back from now on: following waits for them, and ends when one
// comes, with its outputs whole.
void hold_end_signals();

// Removes what a killed run left of the outputs `o` names: their temporary files.
void remove_leftovers(const options& o);

// Follows the last log of the options of `r`, the others read into `r` already, from its start:
// refreshes the outputs each `every` seconds when lines came and at least once a minute, until one
// of the signals held back comes; then writes the outputs a last time, with the entry CSV files.
// `sources` names the logs read. Returns the exit status.
int follow_log(reading& r, const std::string& sources);

}  // namespace report
