/*
 * Counts the attempts of the recent window: how many of each outcome, how many distinct students
 * made them, and the kinds of their first compiler errors ranked by attempts, ties broken by the
 * kinds' text.
 */
#include "report/now.h"

#include <algorithm>

namespace report {

window_figures figures_of_window(const tally& t) {
  window_figures f;
  if (!t.has_now) return f;
  std::vector<std::uint32_t> students;
  std::vector<long long> kinds(t.kinds.size(), 0);
  for (const recent_attempt& a : t.recent) {
    // Attempts after now, or more than window × 60 before it, are out; with window 20, offsets
    // from now − 1200 to now are kept, both ends included.
    if (a.offset > t.now || t.now - a.offset > t.stuck.window * 60) continue;
    switch (a.result) {
      case outcome::ok: ++f.counts.successes; break;
      case outcome::failed: ++f.counts.failures; break;
      case outcome::refused: ++f.counts.refused; break;
      case outcome::unknown: ++f.counts.unknown; break;
    }
    // A refused attempt counts as refused but never as a build.
    if (a.result != outcome::refused) ++f.counts.builds;
    students.push_back(a.student);
    // Kind 0 means no error; kind k is counted in slot k − 1, and a kind beyond the table is
    // dropped.
    if (a.kind > 0 && a.kind - 1 < kinds.size()) ++kinds[a.kind - 1];
  }
  std::sort(students.begin(), students.end());
  // Sorting puts each student's repeats side by side, so unique leaves one entry per student.
  f.students = std::unique(students.begin(), students.end()) - students.begin();
  for (std::uint32_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k] > 0) f.kinds.emplace_back(k, kinds[k]);
  }
  std::sort(f.kinds.begin(), f.kinds.end(), [&](const auto& a, const auto& b) {
    if (a.second != b.second) return a.second > b.second;
    return kind_text(t, a.first) < kind_text(t, b.first);
  });
  return f;
}

}  // namespace report
