#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "report/line_parse.h"

namespace report {

// Hashes std::string and std::string_view alike, so that a lookup by view allocates nothing.
struct text_hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
template <typename T>
using text_map = std::unordered_map<std::string, T, text_hash, std::equal_to<>>;

// Builds by outcome.
struct outcome_counts {
  long long builds = 0, successes = 0, failures = 0, unknown = 0;
};

struct student_stats {
  std::string login, uid, group;  // the group of the student's latest entry
  outcome_counts counts;
  long long exercises = 0;  // distinct exercises built
  long long first_day = -1, last_day = -1;
};

struct exercise_stats {
  std::string name;  // "td3/mission1.adb"
  outcome_counts counts;
  long long students = 0;
};

struct group_stats {
  std::string name;
  outcome_counts counts;
  long long students = 0;
};

// A student's longest current run of failures on one exercise.
struct stuck_student {
  std::uint32_t student = 0, exercise = 0;
  long long failures = 0;
};

// Everything the outputs show, gathered in one pass; nothing is kept per line.
struct tally {
  outcome_counts total;
  std::vector<student_stats> students;  // in order of first appearance
  text_map<std::uint32_t> student_index;
  std::vector<exercise_stats> exercises;
  text_map<std::uint32_t> exercise_index;
  std::vector<group_stats> groups;
  text_map<std::uint32_t> group_index;
  std::map<long long, outcome_counts> days;          // by YYYYMMDD
  std::array<std::array<long long, 24>, 7> hours{};  // [weekday, Monday first][hour]
  text_map<long long> actors;                        // builds naming each library
  // Failures in a row of each student on each exercise, by student << 32 | exercise.
  std::unordered_map<std::uint64_t, long long> runs;
  std::unordered_set<std::uint64_t> group_students;  // group << 32 | student
  std::array<long long, k_skip_kinds> skipped{};
  long long left_out = 0;  // entries outside --since/--until/--group
  long long undated = 0;   // entries counted without a date stamp
  long long first_day = -1, last_day = -1;
  std::string key;  // scratch space for composite keys
};

// The exercise of an entry: the last component of its directory, "/", its source name.
std::string_view exercise_of(std::string_view directory, std::string_view source);

// Adds one entry (already filtered and anonymised) to `t`.
void tally_entry(tally& t, const log_entry& e);

// Each student's longest current run of failures on one exercise, longest first, at most `count`.
std::vector<stuck_student> stuck_students(const tally& t, std::size_t count);

// Success rate in percent of the builds whose outcome is known, or -1 when none is.
double success_rate(const outcome_counts& c);

// Replaces logins by stable pseudonyms "etudiant-N", numbered by first appearance of a login with
// its uid, in the login, the uid (left empty) and every directory component equal to the login.
struct anonymiser {
  text_map<std::string> names;  // login '\0' uid -> pseudonym
  std::string key, directory;
};

// Rewrites `e` in place; its views may then point into `a`, valid until the next call.
void anonymise(anonymiser& a, log_entry& e);

}  // namespace report
