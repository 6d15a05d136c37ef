#include "report/episodes.h"

#include <algorithm>

namespace report {
namespace {

// Attempts are stored as a difference to the first one, in 30 bits with the outcome in the last two.
constexpr long long k_max_delta = (1LL << 29) - 1;

// The time of a stored attempt, relative to the list's base; the shift floors, so the outcome's
// bits never change it.
long long delta_of(std::int32_t stored) { return stored >> 2; }

outcome outcome_of(std::int32_t stored) { return static_cast<outcome>(stored & 3); }

}  // namespace

std::string_view outcome_word(outcome o) {
  switch (o) {
    case outcome::ok: return "ok";
    case outcome::failed: return "failed";
    case outcome::refused: return "refused";
    case outcome::unknown: break;
  }
  return "unknown";
}

bool parse_offset(std::string_view text, long long& offset) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 15) return false;
  long long value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  offset = negative ? -value : value;
  return true;
}

bool add_attempt(attempt_list& list, long long offset, outcome o) {
  if (list.attempts.empty()) {
    list.base = offset;
    list.attempts.reserve(8);  // a student builds an exercise a few times: fewer growths
  }
  const long long delta = offset - list.base;
  if (delta > k_max_delta || delta < -k_max_delta) return false;
  list.attempts.push_back(static_cast<std::int32_t>(delta * 4 + static_cast<int>(o)));
  return true;
}

attempt_walk walk_attempts(attempt_list& list, std::vector<long long>& fixes) {
  // Most lists come in order already; stable_sort would take a buffer for each.
  const auto earlier = [](std::int32_t a, std::int32_t b) { return delta_of(a) < delta_of(b); };
  if (!std::is_sorted(list.attempts.begin(), list.attempts.end(), earlier)) {
    std::stable_sort(list.attempts.begin(), list.attempts.end(), earlier);
  }
  attempt_walk walk;
  long long opened = 0, seen = 0;
  for (const std::int32_t stored : list.attempts) {
    const outcome o = outcome_of(stored);
    const long long at = delta_of(stored);
    ++seen;
    if (o == outcome::unknown) continue;
    if (o == outcome::ok) {
      if (walk.attempts_to_first_ok == 0) walk.attempts_to_first_ok = seen;
      if (walk.open) fixes.push_back(at - opened);
      walk.open = false;
      walk.run = 0;
      continue;
    }
    if (!walk.open) {
      walk.open = true;
      opened = at;
    }
    if (walk.run++ == 0) walk.run_first = list.base + at;
    walk.run_last = list.base + at;
  }
  return walk;
}

long long nearest_rank(const std::vector<long long>& sorted, int percent) {
  if (sorted.empty()) return -1;
  const std::size_t n = sorted.size();
  const std::size_t rank = (static_cast<std::size_t>(percent) * n + 99) / 100;
  return sorted[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace report
