/*
 * Turns a tally's counts into the texts and orders the report prints. It writes dates, stamps,
 * rates and durations as strings, and sorts group, host, exercise and rule numbers for display.
 * Each order function returns indexes into the tally's vectors rather than moving entries, so
 * callers read rows through them. Days and stamps are decimal numbers packed as YYYYMMDD and
 * YYYYMMDDhhmmss.
 */
#include "report/figures.h"

#include <algorithm>
#include <cstdio>

#include "report/calendar.h"

namespace report {

// Each digit group is cut out by division alone, with no range check: 12345678 gives "1234-56-78".
std::string day_text(long long day) {
  char text[32];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", day / 10000, day / 100 % 100, day % 100);
  return text;
}

std::string stamp_string(stamp_number stamp) {
  if (stamp == 0) return "";
  // Written digit by digit, from the end: one per attempt goes to progress.csv.
  std::string text = "0000-00-00--00:00:00";
  std::size_t at = text.size();
  // Seconds, minutes and hours are filled first, then day, month and a four-digit year. For
  // example, 12345678901234 gives "1234-56-78--90:12:34".
  for (int field = 0; field < 6; ++field) {
    const int digits = field == 5 ? 4 : 2;
    for (int d = 0; d < digits; ++d) {
      text[--at] = static_cast<char>('0' + stamp % 10);
      stamp /= 10;
    }
    at -= field == 2 ? 2 : 1;  // the separator before: "--" between the date and the time
  }
  return text;
}

std::string stamp_before(stamp_number stamp, long long seconds) {
  if (stamp == 0) return "";
  // The stamp becomes seconds, using the day count that days_from_civil gives, and is split back
  // after the subtraction.
  const long long day = stamp / 1000000;
  const long long time = usage_log::days_from_civil(day / 10000, static_cast<unsigned>(day / 100 % 100),
                                                    static_cast<unsigned>(day % 100)) *
                             86400 +
                         stamp / 10000 % 100 * 3600 + stamp / 100 % 100 * 60 + stamp % 100 - seconds;
  // Floors toward minus infinity, so a time before day zero still leaves a second of day in
  // 0..86399. For example, time -1 gives day -1 and second 86399.
  const long long days = time >= 0 ? time / 86400 : -((-time + 86399) / 86400);
  const long long second_of_day = time - days * 86400;
  return stamp_string(date_of(days) * 1000000 + second_of_day / 3600 * 10000 + second_of_day / 60 % 60 * 100 +
                      second_of_day % 60);
}

std::string rate_text(double rate) {
  // A negative rate prints "-"; 12.34 prints "12.3 %".
  if (rate < 0) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", rate);
  return text;
}

namespace {

// The numbers 0 to `count` - 1 in the order `before` gives.
template <typename Before>
std::vector<std::uint32_t> sorted_numbers(std::size_t count, Before before) {
  std::vector<std::uint32_t> order(count);
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  // std::sort is not stable, so each comparator passed here breaks ties down to a name or an
  // index, giving one order for equal keys.
  std::sort(order.begin(), order.end(), before);
  return order;
}

// Indexes of the exercises, the largest `key` first, then by name.
template <typename Key>
std::vector<std::uint32_t> exercises_most_first(const tally& t, Key key) {
  return sorted_numbers(t.exercises.size(), [&](auto a, auto b) {
    const long long x = key(t.exercises[a]), y = key(t.exercises[b]);
    if (x != y) return x > y;
    return t.exercises[a].name < t.exercises[b].name;
  });
}

}  // namespace

std::vector<std::uint32_t> groups_by_attempts(const tally& t) {
  return sorted_numbers(t.groups.size(), [&](auto a, auto b) {
    const group_stats &x = t.groups[a], &y = t.groups[b];
    if (x.counts.attempts() != y.counts.attempts()) return x.counts.attempts() > y.counts.attempts();
    return x.name < y.name;
  });
}

std::vector<std::uint32_t> hosts_by_attempts(const tally& t) {
  return sorted_numbers(t.hosts.size(), [&](auto a, auto b) {
    const host_stats &x = t.hosts[a], &y = t.hosts[b];
    if (x.counts.attempts() != y.counts.attempts()) return x.counts.attempts() > y.counts.attempts();
    return x.name < y.name;
  });
}

// A tally whose only host is named "" counts as having none.
bool has_hosts(const tally& t) { return t.hosts.size() > 1 || (t.hosts.size() == 1 && !t.hosts[0].name.empty()); }

double share_not_ok(const outcome_counts& c) {
  const double rate = success_rate(c);
  // A negative success rate passes through as -1 rather than becoming a share above 100.
  return rate < 0 ? -1 : 100 - rate;
}

std::vector<std::uint32_t> exercises_by_difficulty(const tally& t) {
  return sorted_numbers(t.exercises.size(), [&](auto a, auto b) {
    const exercise_stats &x = t.exercises[a], &y = t.exercises[b];
    // Stray exercises go after all others: x comes first here only when y is stray. Strays skip
    // the share and compare attempts, then name. Among the others, a share of -1 sorts after every
    // real share.
    if (x.stray != y.stray) return y.stray;
    if (!x.stray) {
      // Equal fractions give equal shares: a division is rounded once, from the same real value.
      const double p = share_not_ok(x.counts), q = share_not_ok(y.counts);
      if (p != q) return p > q;
    }
    if (x.counts.attempts() != y.counts.attempts()) return x.counts.attempts() > y.counts.attempts();
    return x.name < y.name;
  });
}

std::vector<std::uint32_t> exercises_by_faults(const tally& t) {
  return exercises_most_first(t, [](const exercise_stats& e) { return e.counts.refused; });
}

std::vector<std::uint32_t> exercises_by_first_attempt(const tally& t) {
  return sorted_numbers(t.exercises.size(), [&](auto a, auto b) {
    const exercise_stats &x = t.exercises[a], &y = t.exercises[b];
    // Exercises without a timed attempt go last, in log order.
    if (x.timed != y.timed) return x.timed;
    if (x.timed && x.first_offset != y.first_offset) return x.first_offset < y.first_offset;
    // Comparing indexes keeps untimed exercises, and timed ones with equal first offsets, in the
    // tally's order.
    return a < b;
  });
}

std::vector<std::uint32_t> exercises_by_median_fix(const tally& t) {
  std::vector<std::uint32_t> order = exercises_most_first(t, [](const exercise_stats& e) { return e.median_fix; });
  // An exercise never fixed has no median to rank and is dropped after sorting.
  std::erase_if(order, [&](std::uint32_t i) { return t.exercises[i].fixed == 0; });
  return order;
}

std::vector<int> rules_by_faults(const tally& t) {
  std::vector<int> rules;
  // Rule numbers start at 1, so rule_faults[0] is never read; rules without faults are left out.
  for (int r = 1; r <= usage_log::k_rules; ++r) {
    if (t.rule_faults[static_cast<std::size_t>(r)] > 0) rules.push_back(r);
  }
  // Stable, so rules with equal fault counts stay in ascending rule number.
  std::stable_sort(rules.begin(), rules.end(), [&](int a, int b) {
    return t.rule_faults[static_cast<std::size_t>(a)] > t.rule_faults[static_cast<std::size_t>(b)];
  });
  return rules;
}

std::string duration_text(long long seconds) {
  if (seconds < 0) return "-";
  char text[48];
  // Minutes and hours are truncated, not rounded: 125 gives "2 min 05 s" and 3725 gives "1 h 02
  // min".
  if (seconds < 60)
    std::snprintf(text, sizeof text, "%lld s", seconds);
  else if (seconds < 3600)
    std::snprintf(text, sizeof text, "%lld min %02lld s", seconds / 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%lld h %02lld min", seconds / 3600, seconds / 60 % 60);
  return text;
}

std::vector<std::pair<std::string, long long>> libraries_by_use(const tally& t) {
  std::vector<std::pair<std::string, long long>> rows;
  // Each count in actors is paired with the key of the same number in actor_index. The pairs are
  // then sorted with the most used first, ties by key.
  for (std::size_t n = 0; n < t.actors.size(); ++n) rows.emplace_back(t.actor_index.keys[n], t.actors[n]);
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return a.first < b.first;
  });
  return rows;
}

std::string period_text(const tally& t) {
  // A negative first_day marks a tally without any dated entry, so no day range is printed.
  if (t.first_day < 0) return "no dated entry";
  return day_text(t.first_day) + " to " + day_text(t.last_day);
}

}  // namespace report
