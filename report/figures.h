#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/tally.h"

namespace report {

// The day YYYYMMDD as "YYYY-MM-DD".
std::string day_text(long long day);

// A kept stamp as the log writes it, "YYYY-MM-DD--hh:mm:ss", or "" when none was kept.
std::string stamp_string(stamp_number stamp);

// The stamp `seconds` before `stamp`, by the calendar (a change of clock between the two is not
// seen), or "" when none was kept.
std::string stamp_before(stamp_number stamp, long long seconds);

// A success rate from `success_rate` as "78.9 %", or "-" when no outcome is known.
std::string rate_text(double rate);

// Indexes of the groups, most attempts first, then by name.
std::vector<std::uint32_t> groups_by_attempts(const tally& t);

// Indexes of the hosts, most attempts first, then by name.
std::vector<std::uint32_t> hosts_by_attempts(const tally& t);

// Whether an entry came through syslog, so that the outputs show the lab machines.
bool has_hosts(const tally& t);

// The share in percent of the attempts with a known outcome that did not succeed, or -1.
double share_not_ok(const outcome_counts& c);

// Indexes of the exercises by what makes them hard, not by their size: the course's exercises,
// largest share of attempts not OK first (none known last), then most attempts, then by name;
// then the stray ones, most attempts first, then by name. Call after `finish_tally`.
std::vector<std::uint32_t> exercises_by_difficulty(const tally& t);

// Indexes of the exercises, most fault lines first, then by name.
std::vector<std::uint32_t> exercises_by_faults(const tally& t);

// Indexes of the exercises in the order of their first attempt in time.
std::vector<std::uint32_t> exercises_by_first_attempt(const tally& t);

// Indexes of the exercises with a time-to-fix, longest median first, then by name.
std::vector<std::uint32_t> exercises_by_median_fix(const tally& t);

// The rules broken at least once, most fault lines first, then by number.
std::vector<int> rules_by_faults(const tally& t);

// A time-to-fix of `seconds` for people: "45 s", "12 min 05 s", "3 h 07 min"; "-" when negative.
std::string duration_text(long long seconds);

// The libraries and the builds naming each, most used first, then by name.
std::vector<std::pair<std::string, long long>> libraries_by_use(const tally& t);

// The period covered, "2024-03-04 to 2024-06-28", or "no dated entry".
std::string period_text(const tally& t);

// Weekday names, Monday first.
inline constexpr std::string_view k_weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

}  // namespace report
