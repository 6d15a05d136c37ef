#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/anonymiser.h"
#include "report/csv_output.h"
#include "report/duplicates.h"
#include "report/error_lines.h"
#include "report/log_reader.h"
#include "report/options.h"
#include "report/sections.h"
#include "report/tally.h"
#include "usage_log/parse.h"
#include "usage_log/syslog_frame.h"

namespace report {

// Every group of the logs read, whatever the options leave out.
struct groups_read {
  text_index index;
  std::uint32_t latest = UINT32_MAX;  // lines come in runs of one group
};

// One report's reading of the logs: what each line read goes to.
struct reading {
  const options* asked = nullptr;
  tally t;
  entry_csvs csv;  // open when --csv is given
  anonymiser names;
  groups_read groups;
  usage_log::line_items items;
  pending_errors errors;
  orphan_handler orphan;
  std::string kind;      // scratch: the kind of the compiler-error line read with an entry
  compiler_error shown;  // scratch: that line as shown
  // A syslog record the central host received twice counts once.
  duplicate_filter duplicates;
  usage_log::syslog_prefix prefix;  // scratch
  // Every login and uid learnt for --anonymise, with its pseudonym in texts, in order of first
  // appearance: the matcher is made again from them when more are learnt.
  std::vector<std::pair<std::string, std::string>> logins, uids;
};

// Prepares `r` for the options `o`, which must outlive it: the tally's settings, how an orphan
// compiler-error line is counted, the key of the duplicate records. Returns "" or what failed.
std::string start_reading(reading& r, const options& o);

// Reads one line of a log into `r`: its entries into the tally and the entry CSV files, each
// anonymised with --anonymise (whose names must be known already). A line cut at `k_max_line`
// (`whole` false) is counted as unrecognised.
void read_line(reading& r, std::string_view line, bool whole);

// Learns the login and uid of each entry of a line, for --anonymise; `items` is scratch space.
void learn_line(anonymiser& names, usage_log::line_items& items, std::string_view line, bool whole);

// The first of the two readings that --anonymise makes of the first `count` logs of `o`: every
// login and uid, whatever the options leave out, since any of them may stand in another student's
// texts. Notes in `extents` how far each log was read, so that the second reading sees the same
// lines. Returns "" or what is wrong.
std::string learn_every_name(const options& o, std::size_t count, anonymiser& names, std::vector<read_extent>& extents);

// Makes the matcher of --anonymise again when names were learnt since it was made (the first
// time, once the first reading is done; then, while a log is followed, before each new piece of
// it is read).
void finish_new_names(reading& r);

// "standard input" for "-", else the log's name as given.
std::string log_name(const std::string& log);

// What the outputs say of the report: the logs read `files`, what the options asked, when made
// (now, or at SOURCE_DATE_EPOCH when set, for outputs that must come out the same each run).
report_about about_of(const options& o, const std::string& files);

}  // namespace report
