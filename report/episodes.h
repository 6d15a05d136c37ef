#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace report {

// What became of an attempt: the build succeeded, the compiler or make failed, orvik stopped it on
// a course rule (a fault line), or the log does not say.
enum class outcome : std::uint8_t { ok = 0, failed = 1, refused = 2, unknown = 3 };

// "ok", "failed", "refused" or "unknown".
std::string_view outcome_word(outcome o);

// A time offset as logged: a decimal number of at most 15 digits, may begin with '-'. False for
// anything else, which cannot be put in time order.
bool parse_offset(std::string_view text, long long& offset);

// A student's attempts at one exercise, with their outcomes. Logs may come in any order (rotated
// files named newest first, a central host's file beside older plain logs), and an attempt read
// last may fall between any two read before, so every attempt is kept until the end: 4 bytes each.
struct attempt_list {
  long long base = 0;                  // the time offset of the first attempt kept
  std::vector<std::int32_t> attempts;  // (time offset - base) * 4 + outcome, in log order
};

// Appends an attempt at `offset`; false when it is left out: one more than 17 years from the
// list's first.
bool add_attempt(attempt_list& list, long long offset, outcome o);

// What the walk of a list in time order finds.
struct attempt_walk {
  bool open = false;                   // an episode is still open at the end
  long long attempts_to_first_ok = 0;  // attempts up to and including the first success; 0 when none
  // The failed and refused attempts since the latest success (or since the first attempt), unknown
  // outcomes skipped, and the offsets of the first and last of them.
  long long run = 0, run_first = 0, run_last = 0;
};

// Orders `list` by time offset, ties in log order, and walks its episodes: a failed or refused
// attempt when none is open opens one, the next success closes it; unknown outcomes do neither.
// Appends each closed episode's time-to-fix in seconds to `fixes`.
attempt_walk walk_attempts(attempt_list& list, std::vector<long long>& fixes);

// What the kinds of compiler error of a list's failed builds give, in time order.
struct kind_walk {
  // Each closed episode whose opening attempt is a failed build with a kind: the kind and the
  // episode's time to fix in seconds.
  std::vector<std::pair<std::uint32_t, long long>> fixes;
  // Each string of two or more failed builds in a row whose error lines have one kind: the kind
  // and the builds. A success, a refused attempt, a failed build without an error line or one of
  // another kind ends a string; unknown outcomes are skipped.
  std::vector<std::pair<std::uint32_t, long long>> strings;
};

// The same walk, with `kinds` the kind + 1 of each attempt of `list` (0 for none), in the list's
// order and ordered with it; empty when no attempt has a kind. Appends to `by_kind` too.
attempt_walk walk_attempts(attempt_list& list, std::vector<long long>& fixes, std::vector<std::uint32_t>& kinds,
                           kind_walk& by_kind);

// The walk that `walk_attempts` made of the first `count` attempts of `list`, when no attempt has
// been added before them since: `kinds` as that walk left them (empty, or shorter than `count`,
// when it had none). Orders nothing; appends to `fixes` and `by_kind` what that walk appended.
attempt_walk walk_again(const attempt_list& list, std::size_t count, std::vector<long long>& fixes,
                        const std::vector<std::uint32_t>& kinds, kind_walk& by_kind);

// The value at rank ceil(`percent` * n / 100) of the n values of `sorted` (nearest rank), or -1
// when there are none.
long long nearest_rank(const std::vector<long long>& sorted, int percent);

}  // namespace report
