#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "report/episodes.h"
#include "usage_log/parse.h"

namespace report {

// Hashes std::string and std::string_view alike, so that a lookup by view allocates nothing.
// Keys are short (logins, exercises, libraries): eight bytes a step, mixed by multiplication.
struct text_hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ text.size();
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      h = (h ^ word) * 0xbf58476d1ce4e5b9ULL;
      h ^= h >> 31;
    }
    std::uint64_t last = 0;
    // An empty view may have no data at all, which memcpy must not be given.
    if (i < text.size()) std::memcpy(&last, text.data() + i, text.size() - i);
    h = (h ^ last) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};
template <typename T>
using text_map = std::unordered_map<std::string, T, text_hash, std::equal_to<>>;

// Distinct texts numbered in order of first appearance, found through one flat probe table:
// every build looks up its student, exercise, group and libraries, and chained nodes cost a
// cache miss each. Measured on a million entries: std::unordered_map here and for `flat_counts`
// took 0.47 to 0.48 s of CPU for the summary against 0.43 to 0.44 s for these two tables.
struct text_index {
  std::vector<std::string> keys;      // by number
  std::vector<std::uint64_t> hashes;  // by number
  std::vector<std::uint32_t> slots;   // number + 1, 0 for a free slot
};

// The number of `key`, or UINT32_MAX when it is not in `index`.
std::uint32_t index_find(const text_index& index, std::string_view key);

// The number of `key`, given the next number when it is new (`added` says so).
std::uint32_t index_add(text_index& index, std::string_view key, bool& added);

// Counts by a 64-bit key in one flat array: a build looks one up, and chained nodes cost a cache
// miss each.
struct flat_counts {
  std::vector<std::pair<std::uint64_t, long long>> slots;  // key + 1, 0 for a free slot
  std::size_t used = 0;
};

// The count of `key`, inserted as 0 when new (`added` says so); valid until the next insertion.
long long& flat_find(flat_counts& map, std::uint64_t key, bool& added);

// The count of `key`, or nullptr when it is not in `map`.
const long long* flat_lookup(const flat_counts& map, std::uint64_t key);

// Attempts by outcome: every build entry is an attempt, and so is every fault line (refused).
struct outcome_counts {
  long long builds = 0, successes = 0, failures = 0, unknown = 0;  // of build entries
  long long refused = 0;                                           // fault lines
  long long attempts() const { return builds + refused; }
};

// Fault lines by rule, index 1 to `k_rules` (0 unused).
using rule_counts = std::array<long long, usage_log::k_rules + 1>;

// A valid date stamp "YYYY-MM-DD--hh:mm:ss" kept as the number YYYYMMDDhhmmss, which orders as
// the stamps do; 0 when none is kept.
using stamp_number = std::int64_t;

// The number of the stamp of an entry whose `day` is valid, or 0.
stamp_number stamp_number_of(std::string_view stamp, long long day);

struct student_stats {
  std::string login, uid, group;  // the group of the student's latest entry
  outcome_counts counts;
  long long exercises = 0;  // distinct exercises attempted
  long long errors = 0;     // compiler-error lines of the student's failed builds
  // Set by `finish_tally`: the repeated error density, and the kind of error the student repeated
  // most with its repeats (UINT32_MAX and 0 when none was repeated).
  double repeated_error_density = 0;
  std::uint32_t most_repeated_kind = UINT32_MAX;
  long long most_repeats = 0;
  long long first_day = -1, last_day = -1;
  std::uint32_t last_group = UINT32_MAX;  // index of the group of the student's latest entry
  std::uint8_t rules_broken = 0;          // bit r set once the student broke rule r
  // The earliest and latest date stamps of the student's attempts, as logged.
  std::string first_stamp, last_stamp;
};

struct exercise_stats {
  std::string name;  // "td3/mission1.adb"
  outcome_counts counts;
  long long students = 0;
  rule_counts faults_by_rule{};
  long long first_offset = 0;  // of the earliest timed attempt
  bool timed = false;          // `first_offset` is set
  // Set by `finish_tally`: episodes closed and still open, the median and 90th percentile of the
  // closed ones' times in seconds (-1 when none closed), the students who reached a success and
  // the median of their attempts up to their first (-1 when none did), and whether the exercise
  // is a stray one, tried too little to stand among the course's.
  long long fixed = 0, open = 0, median_fix = -1, p90_fix = -1;
  long long reached_ok = 0, median_attempts_to_ok = -1;
  bool stray = false;
  // Compiler-error lines, and (set by `finish_tally`) the kind the exercise's lines have most
  // often with their count (UINT32_MAX and 0 when it has none).
  long long errors = 0;
  std::uint32_t top_error = UINT32_MAX;
  long long top_error_count = 0;
};

// A kind of compiler error (error_kind.h) and what its error lines add up to.
struct error_kind_stats {
  std::string example;  // the message of its first error line, as logged
  long long lines = 0, students = 0, exercises = 0;
  // Set by `finish_tally`: the episodes that a failed build of this kind opened and a success
  // closed, and the median and 90th percentile of their times to fix in seconds (-1 when none).
  long long fixed = 0, median_fix = -1, p90_fix = -1;
};

struct group_stats {
  std::string name;
  outcome_counts counts;
  long long students = 0;
};

// Attempts by the lab machine that sent them through syslog.
struct host_stats {
  std::string name;  // empty for the entries of plain log lines
  outcome_counts counts;
};

// What is kept of a student's attempts at one exercise. Every attempt reads and writes most of it:
// the fields are packed, no text allocated, so that a pair takes few cache lines.
struct pair_stats {
  attempt_list attempts;
  std::uint32_t student = 0, exercise = 0;
  outcome_counts counts;
  // The earliest and latest date stamps of the pair's dated attempts.
  stamp_number first_stamp = 0, last_stamp = 0;
  // The latest timed attempt with a known outcome: its offset and stamp, the rule it broke (0 for
  // a build), its status (its first 15 digits) and its host.
  long long latest_offset = 0;
  stamp_number latest_stamp = 0;
  std::uint32_t latest_host = 0;
  std::uint8_t latest_rule = 0, latest_status_length = 0;
  bool has_latest = false;
  std::array<char, 15> latest_status{};
  // An attempt kept in `attempts` has a kind of compiler error: its kinds are in the tally's
  // `attempt_kinds` (this flag sits in what would be padding, so that logs without compiler-error
  // lines keep no more per pair).
  bool labelled = false;
  // The kind of the compiler's first error of the latest attempt, plus 1; 0 for none.
  std::uint32_t latest_kind = 0;
  // Set by `finish_tally`: the walk of the attempts in time order, of how many attempts, and
  // whether the pair counted among its exercise's that reached OK then. `changed` says the pair is
  // in the tally's `changed_pairs`.
  bool changed = false, counted_ok = false;
  std::uint32_t walked = 0;
  attempt_walk walk;
};

// When a student counts as stuck on an exercise, and the time it is judged at.
struct stuck_rule {
  long long attempts = 3;   // failed or refused in a row, at least
  long long window = 1440;  // minutes: the last of them at most this long before now
  long long after = 0;      // minutes: the first of them at least this long before now
};

// A timed attempt of the latest minutes, for the figures of now.
struct recent_attempt {
  long long offset = 0;
  std::uint32_t student = 0;
  std::uint32_t kind = 0;  // the kind of the compiler's first error, plus 1; 0 for none
  outcome result = outcome::unknown;
};

// Everything the outputs show, gathered in one pass; nothing is kept per line.
struct tally {
  outcome_counts total;
  std::vector<student_stats> students;  // in order of first appearance
  text_index student_index;             // by login '\0' uid, as logged
  std::vector<exercise_stats> exercises;
  text_index exercise_index;
  std::vector<group_stats> groups;
  text_index group_index;
  std::vector<host_stats> hosts;
  text_index host_index;
  std::map<long long, outcome_counts> days;          // by YYYYMMDD
  std::array<std::array<long long, 24>, 7> hours{};  // attempts by [weekday, Monday first][hour]
  text_index actor_index;
  std::vector<long long> actors;           // builds naming each library, by its number in `actor_index`
  std::vector<std::uint64_t> actor_marks;  // by library: the number of the latest entry naming it
  std::uint64_t entry_number = 0;
  std::vector<pair_stats> pairs;
  flat_counts pair_index;  // student << 32 | exercise -> number in `pairs`
  // Compiler-error lines: the kinds, numbered in order of first appearance; the lines of each kind
  // by student and by exercise (kind << 32 | student or exercise -> lines); and the kind of each
  // attempt of a labelled pair, kept only for those: pair -> number in `attempt_kinds`, whose
  // entry holds kind + 1 for each attempt of the pair's list (0 for none, and none past its end).
  std::vector<error_kind_stats> kinds;
  text_index kind_index;
  long long error_lines = 0;
  flat_counts kind_students, kind_exercises;
  flat_counts labelled_pairs;
  std::vector<std::vector<std::uint32_t>> attempt_kinds;
  rule_counts rule_faults{}, rule_students{};  // fault lines, and the students who wrote them, by rule
  long long untimed = 0;                       // attempts left out of the time order: offsets that cannot be ordered
  std::unordered_set<std::uint64_t> group_students;  // group << 32 | student
  std::array<long long, usage_log::k_skip_kinds> skipped{};
  // Start-up error texts have no date and no group, so a date or group filter cannot apply to them.
  bool refusals_counted = true;
  long long left_out = 0;  // entries outside --since/--until/--group
  long long undated = 0;   // attempts counted without a date stamp
  long long first_day = -1, last_day = -1;
  // Now, for the stuck students: the latest time offset counted that is no later than
  // `now_limit` (the newest log's modification time, so that a line dated in the future cannot
  // move it), and whether there is one.
  long long now_limit = LLONG_MAX, now = 0;
  bool has_now = false;
  stamp_number now_stamp = 0;  // the date stamp of the attempt at `now`, when it has one
  stuck_rule stuck;
  // The timed attempts no later than `now_limit` and within `stuck.window` minutes of now, in the
  // order read: as now moves on, those of earlier minutes at the front leave (one behind a later
  // one waits for it, and is left out when counted). `clock` is the present when it is known
  // (while a log is followed): a line from a machine whose clock is ahead may move now past it,
  // but no attempt leaves before the window of the clock has passed it.
  std::deque<recent_attempt> recent;
  long long clock = LLONG_MAX;
  std::string key;  // scratch space for composite keys
  // The day of the latest entry: logs run in time order, so most entries fall on it.
  long long cached_day = -1;
  outcome_counts* cached_day_counts = nullptr;
  std::size_t cached_weekday = 0;
  std::uint32_t cached_host = UINT32_MAX;  // the host of the latest entry: lines come in runs of one host
  // The attempt tallied last, which a compiler-error line read with it labels: its student,
  // exercise and pair, whether its outcome is failed, and whether it is in its pair's list.
  std::uint32_t last_student = 0, last_exercise = 0, last_pair = 0;
  bool last_failed = false, last_in_list = false;
  // Whether that attempt is its pair's latest, and the last of `recent`.
  bool last_latest = false, last_recent = false;
  // What `finish_tally` keeps from one call to the next, so that the next walks only what changed:
  // the pairs with attempts since, the exercises with compiler-error lines since; the times to fix
  // and attempts to a first success of each exercise, and the times to fix of each kind of error,
  // sorted; the strings of failed builds of one kind of each labelled pair (by its number in
  // `attempt_kinds`), and the labelled pairs of each student.
  std::vector<std::uint32_t> changed_pairs, changed_error_exercises;
  std::vector<std::vector<long long>> exercise_fixes, exercise_to_ok, kind_fixes;
  std::vector<std::vector<std::pair<std::uint32_t, long long>>> pair_strings;
  std::vector<std::vector<std::uint32_t>> student_labelled_pairs;
};

// The outcome of an attempt: a fault line is refused, a build entry OK, failed or unknown.
outcome outcome_of(const usage_log::log_entry& e);

// The exercise of an entry: the last component of its directory, "/", its source name.
std::string_view exercise_of(std::string_view directory, std::string_view source);

// Adds one entry or fault line (already filtered) to `t`.
void tally_entry(tally& t, const usage_log::log_entry& e);

// The same for an anonymised entry: `login` and `uid`, as logged, tell the student, whom the
// outputs show by the login and uid of `e`.
void tally_entry(tally& t, const usage_log::log_entry& e, std::string_view login, std::string_view uid);

// The compiler-error line of a failed build as the tally takes it: its kind (error_kind.h) and its
// message.
struct error_label {
  std::string_view kind, message;
};

// Adds compiler-error line `error`, read with the entry tallied last, to `t`: it labels that
// attempt when it is a failed build, and is left out otherwise.
void tally_error(tally& t, const error_label& error);

// A student seen with a login and a uid, of which one was also seen with another.
struct identity_conflict {
  std::uint32_t student = 0;
  bool shared_login = false, shared_uid = false;
};

// The students whose login was seen with more than one uid or whose uid with more than one login,
// in order of first appearance.
std::vector<identity_conflict> identity_conflicts(const tally& t);

// Computes what needs every attempt first: each exercise's time-to-fix and attempts to a success,
// the stray exercises, each pair's walk; each kind of compiler error's time to fix, each
// exercise's most frequent kind, each student's repeated error density and most repeated kind.
// Call after the last entry, or whenever the figures are wanted while entries keep coming: each
// call walks again only the pairs with attempts since the one before, and gives what one call
// after every entry would.
//
// The repeated error density (Becker, 2016) tells a student who makes the same error again and
// again from one who makes as many errors of different kinds: each string of n failed builds in a
// row of one kind (kind_walk) has r = n - 1 repeats and adds r * r / (r + 1), so that long strings
// weigh more than as many short ones.
void finish_tally(tally& t);

// Whether an exercise tried by `students` students in `attempts` attempts, in a period where
// `class_size` students attempted anything, is a stray one: a single student's one or two tries,
// or fewer than 3 students who are also under 5 % of the class (a mistyped path, a file of one's
// own).
bool is_stray(long long students, long long attempts, long long class_size);

// The short French label of rule `rule`, 1 to `k_rules`: "2 : variables du programme principal
// avant un sous-programme".
std::string rule_label(int rule);

// A student stuck on an exercise: the pair, and the minutes since the first attempt of the run.
struct stuck_student {
  std::uint32_t pair = 0;
  long long minutes = 0;
};

// The students stuck as `t.stuck` says, after `finish_tally`: stuck longest first, then by the
// attempts of their run, then by login.
// A student may be stuck on several exercises.
std::vector<stuck_student> stuck_students(const tally& t);

// The text of kind number `kind` of `t`.
std::string_view kind_text(const tally& t, std::uint32_t kind);

// Success rate in percent: successes over the attempts whose outcome is known, or -1 when none is.
double success_rate(const outcome_counts& c);

}  // namespace report
