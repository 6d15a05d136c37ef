#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace report {

// A student's attempts at one exercise, kept for the time-to-fix: a build with an outcome is a
// success (status 0) or a failure, a fault line a failure. Logs may come in any order (rotated
// files named newest first, a central host's file beside older plain logs), and an attempt read
// last may fall between any two read before, so every attempt is kept until the end: 4 bytes each.
struct attempt_list {
  long long base = 0;                  // the time_offset of the first attempt kept
  std::vector<std::int32_t> attempts;  // (time_offset - base) * 2, plus 1 for a failure, in log order
};

// Appends the attempt at `time_offset`; false when it is left out: an offset that is no number of
// at most 15 digits, or one more than 34 years from the list's first.
bool add_attempt(attempt_list& list, std::string_view time_offset, bool failure);

// Orders `list` by time_offset, ties in log order, and walks its episodes: a failure when none is
// open opens one, the next success closes it. Appends each closed episode's time-to-fix in
// seconds to `fixes`; returns whether an episode is still open at the end.
bool close_episodes(attempt_list& list, std::vector<long long>& fixes);

// The value at rank ceil(`percent` * n / 100) of the n values of `sorted` (nearest rank), or -1
// when there are none.
long long nearest_rank(const std::vector<long long>& sorted, int percent);

}  // namespace report
