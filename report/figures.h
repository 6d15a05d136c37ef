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

// A success rate from `success_rate` as "78.9 %", or "-" when no outcome is known.
std::string rate_text(double rate);

// Indexes of the groups, most builds first, then by name.
std::vector<std::uint32_t> groups_by_builds(const tally& t);

// Indexes of the hosts, most builds first, then by name.
std::vector<std::uint32_t> hosts_by_builds(const tally& t);

// Whether an entry came through syslog, so that the outputs show the lab machines.
bool has_hosts(const tally& t);

// Indexes of the exercises, most failures first, then by name.
std::vector<std::uint32_t> exercises_by_failures(const tally& t);

// Indexes of the exercises, most fault lines first, then by name.
std::vector<std::uint32_t> exercises_by_faults(const tally& t);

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
