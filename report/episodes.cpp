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

namespace {

// Puts `list` in time order, ties in log order, and `kinds` (empty, or one per attempt) with it.
void order_attempts(attempt_list& list, std::vector<std::uint32_t>& kinds) {
  // Most lists come in order already; stable_sort would take a buffer for each.
  const auto earlier = [](std::int32_t a, std::int32_t b) { return delta_of(a) < delta_of(b); };
  if (std::is_sorted(list.attempts.begin(), list.attempts.end(), earlier)) return;
  if (kinds.empty()) {
    std::stable_sort(list.attempts.begin(), list.attempts.end(), earlier);
    return;
  }
  // The kinds go with their attempts: both are put in the order of the attempts' places.
  std::vector<std::uint32_t> order(list.attempts.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return earlier(list.attempts[a], list.attempts[b]); });
  std::vector<std::int32_t> attempts(order.size());
  std::vector<std::uint32_t> sorted_kinds(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    attempts[i] = list.attempts[order[i]];
    sorted_kinds[i] = kinds[order[i]];
  }
  list.attempts.swap(attempts);
  kinds.swap(sorted_kinds);
}

// The walk of the first `count` attempts of `list`, in time order already, with the kinds when
// `with_kinds`: most lists have none, and skip their strings.
template <bool with_kinds>
attempt_walk walk(const attempt_list& list, std::size_t count, std::vector<long long>& fixes,
                  const std::vector<std::uint32_t>& kinds, kind_walk& by_kind) {
  attempt_walk walk;
  long long opened = 0, seen = 0;
  std::uint32_t opened_kind = 0;  // kind + 1 of the attempt that opened the episode, 0 for none
  std::uint32_t string_kind = 0;  // kind + 1 of the string of failed builds going on, 0 for none
  long long string_builds = 0;
  const auto end_string = [&] {
    if (string_builds >= 2) by_kind.strings.emplace_back(string_kind - 1, string_builds);
    string_kind = 0;
    string_builds = 0;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const std::int32_t stored = list.attempts[i];
    const outcome o = outcome_of(stored);
    const long long at = delta_of(stored);
    ++seen;
    if (o == outcome::unknown) continue;
    const std::uint32_t kind = with_kinds && o == outcome::failed ? kinds[i] : 0;
    if (with_kinds) {
      if (kind != 0 && kind == string_kind) {
        ++string_builds;
      } else {
        end_string();
        string_kind = kind;
        string_builds = kind != 0 ? 1 : 0;
      }
    }
    if (o == outcome::ok) {
      if (walk.attempts_to_first_ok == 0) walk.attempts_to_first_ok = seen;
      if (walk.open) {
        fixes.push_back(at - opened);
        if (with_kinds && opened_kind != 0) by_kind.fixes.emplace_back(opened_kind - 1, at - opened);
      }
      walk.open = false;
      walk.run = 0;
      continue;
    }
    if (!walk.open) {
      walk.open = true;
      opened = at;
      opened_kind = kind;
    }
    if (walk.run++ == 0) walk.run_first = list.base + at;
    walk.run_last = list.base + at;
  }
  if (with_kinds) end_string();
  return walk;
}

}  // namespace

attempt_walk walk_attempts(attempt_list& list, std::vector<long long>& fixes) {
  std::vector<std::uint32_t> no_kinds;
  kind_walk unused;
  order_attempts(list, no_kinds);
  return walk<false>(list, list.attempts.size(), fixes, no_kinds, unused);
}

attempt_walk walk_attempts(attempt_list& list, std::vector<long long>& fixes, std::vector<std::uint32_t>& kinds,
                           kind_walk& by_kind) {
  order_attempts(list, kinds);
  if (kinds.empty()) return walk<false>(list, list.attempts.size(), fixes, kinds, by_kind);
  return walk<true>(list, list.attempts.size(), fixes, kinds, by_kind);
}

attempt_walk walk_again(const attempt_list& list, std::size_t count, std::vector<long long>& fixes,
                        const std::vector<std::uint32_t>& kinds, kind_walk& by_kind) {
  count = std::min(count, list.attempts.size());
  if (kinds.size() < count) return walk<false>(list, count, fixes, kinds, by_kind);
  return walk<true>(list, count, fixes, kinds, by_kind);
}

long long nearest_rank(const std::vector<long long>& sorted, int percent) {
  if (sorted.empty()) return -1;
  const std::size_t n = sorted.size();
  const std::size_t rank = (static_cast<std::size_t>(percent) * n + 99) / 100;
  return sorted[std::max<std::size_t>(rank, 1) - 1];
}

}  // namespace report
