#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "report/tally.h"

// What happened in the latest minutes: the attempts of the window before now, for the teacher in
// the room.

namespace report {

struct window_figures {
  outcome_counts counts;   // the attempts, by outcome
  long long students = 0;  // who made them
  // The kinds of the compiler's first errors of those attempts: kind and attempts, most first
  // (then by text).
  std::vector<std::pair<std::uint32_t, long long>> kinds;
};

// The attempts of `t.recent` within `t.stuck.window` minutes before `t.now`, now included; none
// when there is no now.
window_figures figures_of_window(const tally& t);

}  // namespace report
