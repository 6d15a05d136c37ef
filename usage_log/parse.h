#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "usage_log/format.h"

// The reader of the usage log: a pure function from a line's bytes to the entries it holds and the
// pieces it skipped, read from the line's end (format.h states how) and linear in its length.

namespace usage_log {

// A build entry; a fault line, a run that stopped on a fault of the student's program; or a
// compiler-error line, the first error of the failed build whose entry follows it.
enum class entry_kind : std::uint8_t { build, fault, compiler_error };

// One build entry, fault line or compiler-error line as it stands in the usage log; every view
// points into the parsed line. Fields are taken as logged: the escapes orvik writes for control
// bytes stay escaped. A compiler-error line has its run record, its host and its `error_rest`
// only: the rest is read with the build entry after it (report/error_lines.h), since it begins
// with that entry's directory, source and size, which nothing in the line alone tells apart.
struct log_entry {
  entry_kind kind = entry_kind::build;
  std::string_view time_offset;  // decimal, may begin with '-'
  std::string_view date_stamp;   // "Y-MM-DD--HH:MM:SS", or empty
  long long day = -1;            // the stamp's date as YYYYMMDD, -1 when the stamp is empty or no date
  std::string_view group;
  std::string_view login;  // may hold '#' in logs written before orvik escaped it
  std::string_view uid;
  std::string_view directory;  // absolute, as logged, without the final '/'
  std::string_view source;     // the file name
  std::string_view size;       // decimal, -1 when orvik could not read it
  std::string_view actors;     // the names joined by ", ", as logged; empty for a fault
  std::string_view status;     // "0" for *OK*, the status after *ERREUR*, empty when the outcome is unknown
  bool has_outcome = false;
  bool ok = false;        // the outcome is *OK*
  std::string_view host;  // the machine named by the syslog line that carried the entry; empty in a plain log
  int rule = 0;           // a fault's rule, 1 to `k_rules`
  std::string_view fault_line, fault_column;  // a fault's position, as the student was shown it
  std::string_view error_rest;                // a compiler-error line's text after " erreur ", raw
};

// Why a piece of a line gave no entry: `refusal` a start-up error text, `other_program` a syslog
// line whose tag is not orvik's, `fragment` what stands before an entry's run record and is no
// piece of its own (a torn first half, say), `orphan_error` a compiler-error line that its build
// entry does not follow, `duplicate` a syslog record that arrived twice. `parse_line` never
// counts the last two: a line alone cannot tell, so the reader of a whole log does.
enum class skip_kind { refusal, orphan_outcome, unrecognised, other_program, fragment, orphan_error, duplicate };
inline constexpr int k_skip_kinds = 7;

// Label of `kind` in every output: "refusal", "orphan outcome", "unrecognised", "other program",
// "fragment", "orphan error", "duplicate".
std::string_view skip_label(skip_kind kind);

// What one line holds: its entries in order, and the count of each kind of piece skipped.
struct line_items {
  std::vector<log_entry> entries;
  std::array<long long, k_skip_kinds> skipped{};
};

// Reads `line` (without its line end) as format.h's reading rules say: one entry from its last run
// record, and the pieces of older logs glued before it. Fills `out`, whose vector keeps its
// capacity from line to line. A line a syslog daemon wrote (see syslog_frame.h) is read from its
// text on, its entries taking the host it names.
void parse_line(std::string_view line, line_items& out);

// The stamp "Y-MM-DD--HH:MM:SS" as the number YYYYMMDD, or -1 when `stamp` has not that shape or
// names no time: a month, day, hour, minute or second out of range, or a year before 1970 or
// after 2199.
long long stamp_day(std::string_view stamp);

// Days since 1970-01-01 of the civil date `y`-`m`-`d` (proleptic Gregorian).
long long days_from_civil(long long y, unsigned m, unsigned d);

}  // namespace usage_log
