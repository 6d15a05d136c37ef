#pragma once

#include <string>
#include <vector>

namespace report {

// What the command line asks for.
struct options {
  std::vector<std::string> logs;     // in the order named; empty: the site's usage log
  long long since = -1, until = -1;  // YYYYMMDD bounds, inclusive; -1: none
  std::vector<std::string> groups;   // only these groups (any letter case); empty: all
  std::string csv_dir;               // empty: no CSV files
  std::string html_file;             // empty: no page
  bool anonymise = false;
  // When a student counts as stuck: this many attempts in a row failed or refused, the last within
  // `window` minutes of now, the first at least `stuck_after` minutes before it.
  long long stuck_attempts = 3, window = 1440, stuck_after = 0;
  std::string anonymise_key;  // the key file of --anonymise; empty: the site's
  // --follow: after reading the logs, keep reading what is appended to the last one, and refresh
  // the outputs every `every` seconds when lines came, at least once a minute.
  bool follow = false;
  long long every = 10;
  bool help = false;
  bool version = false;
  bool config = false;
};

// Reads `args` (without the program name) into `out`; returns "" or what is wrong with them.
std::string parse_options(const std::vector<std::string>& args, options& out);

// The date "YYYY-MM-DD" of a real calendar day as YYYYMMDD, or -1.
long long parse_day(const std::string& text);

// "--group X matches no group of the logs read (groups: A, B)" for the first group `asked` that
// is none of `found` (letter case ignored), or "" when each names one; `found` is listed sorted, at
// most 20 names, and control bytes in any name are shown as \ddd.
std::string unmatched_group(const std::vector<std::string>& asked, std::vector<std::string> found);

// The text of --help.
std::string usage_text();

// The text of --config: what this build was configured with, one "name: value" per line, each value's
// control bytes escaped so that no path can add a line.
std::string config_text();

}  // namespace report
