#include "report/summary.h"

#include <cstdio>

#include "base/escape.h"
#include "report/figures.h"

namespace report {
namespace {

// A terminal must not receive the log's control bytes: they could move the cursor or retitle it.
std::string shown(std::string_view text) { return base::escape_log_text(text); }

std::string row(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

}  // namespace

std::string render_summary(const tally& t) {
  std::string out;
  const outcome_counts& c = t.total;
  out += "Period:    " + period_text(t) + " (" + std::to_string(t.days.size()) +
         (t.days.size() == 1 ? " day" : " days") + " with builds)\n";
  out += row("Entries:   %lld (%lld without a date)\n", c.builds, t.undated);
  out += row("Students:  %zu   groups: %zu   exercises: %zu\n", t.students.size(), t.groups.size(), t.exercises.size());
  out += row("Outcomes:  %lld OK, %lld failed, %lld unknown; success rate %s of known outcomes\n", c.successes,
             c.failures, c.unknown, rate_text(success_rate(c)).c_str());

  out += "\nGroup        builds      OK  failed unknown students  success\n";
  for (const std::uint32_t i : groups_by_name(t)) {
    const group_stats& g = t.groups[i];
    out += row("%-10s %8lld %7lld %7lld %7lld %8lld %8s\n", shown(g.name).c_str(), g.counts.builds, g.counts.successes,
               g.counts.failures, g.counts.unknown, g.students, rate_text(success_rate(g.counts)).c_str());
  }

  if (has_hosts(t)) {
    out += "\nLab machine        builds      OK  failed unknown  success\n";
    const std::vector<std::uint32_t> hosts = hosts_by_builds(t);
    for (std::size_t n = 0; n < hosts.size() && n < k_top_rows; ++n) {
      const host_stats& h = t.hosts[hosts[n]];
      out += row("%-16s %8lld %7lld %7lld %7lld %8s\n", h.name.empty() ? "(plain log)" : shown(h.name).c_str(),
                 h.counts.builds, h.counts.successes, h.counts.failures, h.counts.unknown,
                 rate_text(success_rate(h.counts)).c_str());
    }
    if (hosts.size() > k_top_rows) out += row("and %zu more (hosts.csv, the page)\n", hosts.size() - k_top_rows);
  }

  out += "\nExercises with most failures\n  failures  builds students  exercise\n";
  std::size_t listed = 0;
  for (const std::uint32_t i : exercises_by_failures(t)) {
    const exercise_stats& e = t.exercises[i];
    if (listed++ == k_top_rows || e.counts.failures == 0) break;
    out += row("  %8lld %7lld %8lld  ", e.counts.failures, e.counts.builds, e.students) + shown(e.name) + "\n";
  }

  out +=
      "\nTime to fix: from a failed attempt to the next success, longest median first\n"
      "      median          p90  fixed   open  exercise\n";
  listed = 0;
  for (const std::uint32_t i : exercises_by_median_fix(t)) {
    const exercise_stats& e = t.exercises[i];
    if (listed++ == k_top_rows) break;
    out += row("  %10s %12s %6lld %6lld  ", duration_text(e.median_fix).c_str(), duration_text(e.p90_fix).c_str(),
               e.fixed, e.open) +
           shown(e.name) + "\n";
  }

  if (t.faults == 0) {
    out += "\nRules broken: no fault line (orvik writes them when built with ORVIK_LOG_FAULTS)\n";
  } else {
    out += row("\nRules broken most: %lld fault line%s, by rule\n    faults students  rule\n", t.faults,
               t.faults == 1 ? "" : "s");
    for (const int r : rules_by_faults(t)) {
      const auto at = static_cast<std::size_t>(r);
      out += row("  %8lld %8lld  %s\n", t.rule_faults[at], t.rule_students[at], rule_label(r).c_str());
    }
    out += "\nExercises with most fault lines, by rule\n    faults";
    for (int r = 1; r <= usage_log::k_rules; ++r) out += row("%6d", r);
    out += "  exercise\n";
    listed = 0;
    for (const std::uint32_t i : exercises_by_faults(t)) {
      const exercise_stats& e = t.exercises[i];
      if (listed++ == k_top_rows || e.faults == 0) break;
      out += row("  %8lld", e.faults);
      for (int r = 1; r <= usage_log::k_rules; ++r) out += row("%6lld", e.faults_by_rule[static_cast<std::size_t>(r)]);
      out += "  " + shown(e.name) + "\n";
    }
  }

  out +=
      "\nStudents stuck: failures in a row on one exercise, to the end of the log\n"
      "  in a row  login (uid), group, exercise\n";
  for (const stuck_student& s : stuck_students(t, k_top_rows)) {
    const student_stats& st = t.students[s.student];
    out += row("  %8lld  ", s.failures) + shown(st.login) + (st.uid.empty() ? "" : " (" + st.uid + ")") + ", " +
           shown(st.group) + ", " + shown(t.exercises[s.exercise].name) + "\n";
  }

  out += "\nSkipped:   ";
  for (int k = 0; k < usage_log::k_skip_kinds; ++k) {
    out += row("%s%lld %s", k == 0 ? "" : ", ", t.skipped[static_cast<std::size_t>(k)],
               std::string(usage_log::skip_label(static_cast<usage_log::skip_kind>(k))).c_str());
  }
  out += row("; %lld entries left out by --since, --until or --group\n", t.left_out);
  return out;
}

}  // namespace report
