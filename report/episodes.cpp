#include "report/episodes.h"

#include <algorithm>

namespace report {
namespace {

// Attempts are stored as a difference to the first one, in 31 bits with the outcome in the 32nd.
constexpr long long k_max_delta = (1LL << 30) - 1;

// The time of a stored attempt, relative to the list's base; the shift floors, so a failure's
// extra 1 never changes it.
long long delta_of(std::int32_t stored) { return stored >> 1; }

}  // namespace

bool add_attempt(attempt_list& list, std::string_view time_offset, bool failure) {
  const bool negative = !time_offset.empty() && time_offset[0] == '-';
  const std::string_view digits = negative ? time_offset.substr(1) : time_offset;
  if (digits.empty() || digits.size() > 15) return false;
  long long offset = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    offset = offset * 10 + (c - '0');
  }
  if (negative) offset = -offset;
  if (list.attempts.empty()) {
    list.base = offset;
    list.attempts.reserve(8);  // a student builds an exercise a few times: fewer growths
  }
  const long long delta = offset - list.base;
  if (delta > k_max_delta || delta < -k_max_delta) return false;
  list.attempts.push_back(static_cast<std::int32_t>(delta * 2 + (failure ? 1 : 0)));
  return true;
}

bool close_episodes(attempt_list& list, std::vector<long long>& fixes) {
  // Most lists come in order already; stable_sort would take a buffer for each.
  const auto earlier = [](std::int32_t a, std::int32_t b) { return delta_of(a) < delta_of(b); };
  if (!std::is_sorted(list.attempts.begin(), list.attempts.end(), earlier)) {
    std::stable_sort(list.attempts.begin(), list.attempts.end(), earlier);
  }
  bool open = false;
  long long opened = 0;
  for (const std::int32_t stored : list.attempts) {
    const bool failure = (stored & 1) != 0;
    if (failure && !open) {
      open = true;
      opened = delta_of(stored);
    } else if (!failure && open) {
      open = false;
      fixes.push_back(delta_of(stored) - opened);
    }
  }
  return open;
}

long long nearest_rank(const std::vector<long long>& sorted, int percent) {
  if (sorted.empty()) return -1;
  const std::size_t n = sorted.size();
  const std::size_t rank = (static_cast<std::size_t>(percent) * n + 99) / 100;
  return sorted[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace report
