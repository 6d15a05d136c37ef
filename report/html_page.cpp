#include "report/html_page.h"

#include <algorithm>

#include "report/figures.h"
#include "report/summary.h"
#include "report/svg_chart.h"

namespace report {
namespace {

constexpr std::string_view k_style = R"(
body{font-family:sans-serif;margin:1.5em auto;max-width:960px;color:#111;background:#fff}
h1{font-size:1.5em}h2{font-size:1.15em;margin-top:1.6em;border-bottom:1px solid #bbb}
table{border-collapse:collapse;margin:.5em 0}th,td{border:1px solid #bbb;padding:.2em .6em;text-align:right}
th:first-child,td:first-child{text-align:left}td.text{text-align:left;word-break:break-all}
figure.chart{margin:1em 0}figure.chart svg{width:100%;height:auto}
svg text{font-size:12px;fill:#111}svg .chart-title{font-size:15px;font-weight:bold}
svg .axis-label{font-size:13px;font-style:italic}svg .tick{font-size:11px}svg .cell{font-size:10px}
svg .cell.light{fill:#fff}svg .grid{stroke:#ddd}svg .axis{stroke:#333}
.legend span{margin-right:1.2em}.legend i{display:inline-block;width:.9em;height:.9em;margin-right:.3em;border:1px solid #333}
@media print{body{margin:0;max-width:none}section{break-inside:avoid}}
)";

// Outcome colours: dark green, mid red and light grey stay apart in greyscale too.
constexpr std::string_view k_ok_colour = "#1b5e20", k_failed_colour = "#e53935", k_unknown_colour = "#bdbdbd";

void cell(std::string& out, std::string_view text, bool is_text = false) {
  out += is_text ? "<td class=\"text\">" : "<td>";
  append_html(out, text);
  out += "</td>";
}

void counts_cells(std::string& out, const outcome_counts& c) {
  for (const long long n : {c.builds, c.successes, c.failures, c.unknown}) cell(out, std::to_string(n));
  cell(out, rate_text(success_rate(c)));
}

void table_head(std::string& out, std::string_view id, std::initializer_list<std::string_view> columns) {
  out += "<table id=\"" + std::string(id) + "\"><thead><tr>";
  for (const std::string_view c : columns) out += "<th>" + std::string(c) + "</th>";
  out += "</tr></thead><tbody>\n";
}

chart_frame outcome_spec(std::string id, std::string title, std::string x_label, std::string y_label) {
  return {std::move(id),
          std::move(title),
          std::move(x_label),
          std::move(y_label),
          {"OK", "failed", "unknown"},
          {std::string(k_ok_colour), std::string(k_failed_colour), std::string(k_unknown_colour)},
          " builds"};
}

std::vector<double> outcome_values(const outcome_counts& c) {
  return {static_cast<double>(c.successes), static_cast<double>(c.failures), static_cast<double>(c.unknown)};
}

}  // namespace

std::string render_html(const tally& t, const std::string& sources) {
  std::string out;
  out.reserve(1 << 16);
  out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n";
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out += "<title>Builds with orvik: " + html(period_text(t)) + "</title>\n<style>" + std::string(k_style) +
         "</style></head><body>\n";
  out += "<h1>Builds with orvik</h1>\n<p>Read from ";
  append_html(out, sources);
  out += ".</p>\n";

  const outcome_counts& c = t.total;
  table_head(out, "figures", {"figure", "value"});
  const std::pair<std::string_view, std::string> figures[] = {
      {"period", period_text(t)},
      {"days with builds", std::to_string(t.days.size())},
      {"entries", std::to_string(c.builds)},
      {"entries without a date", std::to_string(t.undated)},
      {"students", std::to_string(t.students.size())},
      {"groups", std::to_string(t.groups.size())},
      {"exercises", std::to_string(t.exercises.size())},
      {"OK", std::to_string(c.successes)},
      {"failed", std::to_string(c.failures)},
      {"outcome unknown", std::to_string(c.unknown)},
      {"success rate (of known outcomes)", rate_text(success_rate(c))},
      {"fault lines", std::to_string(t.faults)},
  };
  for (const auto& [name, value] : figures) {
    out += "<tr>";
    cell(out, name, true);
    cell(out, value);
    out += "</tr>\n";
  }
  out += "</tbody></table>\n";

  // Builds per day.
  std::vector<bar> days;
  for (const auto& [day, counts] : t.days) days.push_back({day_text(day), outcome_values(counts)});
  out += "<section><h2>Builds per day</h2>\n";
  out += column_chart(outcome_spec("chart-days", "Builds per day, by outcome", "day (local date)", "builds"), days);
  out += "</section>\n";

  // Hour by weekday.
  std::vector<std::string> rows(std::begin(k_weekdays), std::end(k_weekdays)), columns;
  for (int h = 0; h < 24; ++h) columns.push_back((h < 10 ? "0" : "") + std::to_string(h));
  std::vector<std::vector<long long>> counts;
  for (const auto& week_day : t.hours) counts.emplace_back(week_day.begin(), week_day.end());
  out += "<section><h2>When the class works</h2>\n";
  out += heat_map(
      {"chart-hours", "Builds by hour and weekday", "hour of the day (local time)", "weekday", {}, {}, " builds"}, rows,
      columns, counts);
  out += "</section>\n";

  // Groups.
  std::vector<bar> group_rates;
  for (const std::uint32_t i : groups_by_name(t)) {
    const double rate = success_rate(t.groups[i].counts);
    group_rates.push_back({t.groups[i].name, {rate < 0 ? 0 : rate}});
  }
  out += "<section><h2>Groups</h2>\n";
  out += row_chart({"chart-groups",
                    "Success rate per group",
                    "builds that succeeded, of known outcomes (%)",
                    "group",
                    {"success rate"},
                    {std::string(k_ok_colour)},
                    " %"},
                   group_rates, 100);
  table_head(out, "groups", {"group", "builds", "OK", "failed", "unknown", "success", "students"});
  for (const std::uint32_t i : groups_by_name(t)) {
    const group_stats& g = t.groups[i];
    out += "<tr>";
    cell(out, g.name, true);
    counts_cells(out, g.counts);
    cell(out, std::to_string(g.students));
    out += "</tr>\n";
  }
  out += "</tbody></table></section>\n";

  // Lab machines, when entries came through syslog.
  if (has_hosts(t)) {
    std::vector<bar> host_bars;
    for (const std::uint32_t i : hosts_by_builds(t)) {
      host_bars.push_back(
          {t.hosts[i].name.empty() ? "(plain log)" : t.hosts[i].name, outcome_values(t.hosts[i].counts)});
    }
    out += "<section><h2>Lab machines</h2>\n";
    out += row_chart(outcome_spec("chart-hosts", "Builds per lab machine, by outcome", "builds", "lab machine"),
                     host_bars, 0);
    table_head(out, "hosts", {"lab machine", "builds", "OK", "failed", "unknown", "success"});
    for (const std::uint32_t i : hosts_by_builds(t)) {
      const host_stats& h = t.hosts[i];
      out += "<tr>";
      cell(out, h.name.empty() ? "(plain log)" : h.name, true);
      counts_cells(out, h.counts);
      out += "</tr>\n";
    }
    out += "</tbody></table></section>\n";
  }

  // Exercises.
  std::vector<bar> exercise_bars;
  std::vector<std::uint32_t> top_exercises;
  for (const std::uint32_t i : exercises_by_failures(t)) {
    if (top_exercises.size() == k_top_rows || t.exercises[i].counts.failures == 0) break;
    top_exercises.push_back(i);
    exercise_bars.push_back({t.exercises[i].name, {static_cast<double>(t.exercises[i].counts.failures)}});
  }
  out += "<section><h2>Exercises with most failures</h2>\n";
  out += row_chart({"chart-exercises",
                    "Exercises by failed builds",
                    "failed builds",
                    "exercise",
                    {"failed"},
                    {std::string(k_failed_colour)},
                    ""},
                   exercise_bars, 0);
  table_head(out, "exercises", {"exercise", "builds", "OK", "failed", "unknown", "success", "students"});
  for (const std::uint32_t i : top_exercises) {
    const exercise_stats& e = t.exercises[i];
    out += "<tr>";
    cell(out, e.name, true);
    counts_cells(out, e.counts);
    cell(out, std::to_string(e.students));
    out += "</tr>\n";
  }
  out += "</tbody></table></section>\n";

  // Time-to-fix.
  std::vector<bar> fix_bars;
  std::vector<std::uint32_t> slowest;
  for (const std::uint32_t i : exercises_by_median_fix(t)) {
    if (slowest.size() == 2 * k_top_rows) break;
    slowest.push_back(i);
    fix_bars.push_back({t.exercises[i].name, {static_cast<double>(t.exercises[i].median_fix) / 60}});
  }
  out +=
      "<section><h2>Time to fix</h2>\n<p>For each student and exercise, in order of time: a failed build or a "
      "fault line opens an episode, the next successful build closes it; its time to fix is the time between "
      "the two. An exercise's median and 90th percentile are those of its closed episodes.</p>\n";
  out += row_chart({"chart-fix",
                    "Median time to fix per exercise",
                    "median time from a failed attempt to the next success (minutes)",
                    "exercise",
                    {"median"},
                    {"#6a1b9a"},
                    " min"},
                   fix_bars, 0);
  table_head(out, "fix", {"exercise", "median", "90th percentile", "episodes closed", "still open"});
  for (const std::uint32_t i : slowest) {
    const exercise_stats& e = t.exercises[i];
    out += "<tr>";
    cell(out, e.name, true);
    cell(out, duration_text(e.median_fix));
    cell(out, duration_text(e.p90_fix));
    cell(out, std::to_string(e.fixed));
    cell(out, std::to_string(e.open));
    out += "</tr>\n";
  }
  out += "</tbody></table></section>\n";

  // Rules broken.
  out += "<section><h2>Rules broken most</h2>\n";
  if (t.faults == 0) {
    out +=
        "<p>No fault line in these logs: orvik writes one for each build stopped on a fault of the student's "
        "program when it is built with ORVIK_LOG_FAULTS.</p>\n";
  } else {
    std::vector<bar> rule_bars;
    for (const int r : rules_by_faults(t)) {
      rule_bars.push_back({rule_label(r), {static_cast<double>(t.rule_faults[static_cast<std::size_t>(r)])}});
    }
    out += row_chart({"chart-rules", "Fault lines by rule", "fault lines", "rule", {"faults"}, {"#ef6c00"}, "", 450},
                     rule_bars, 0);
    table_head(out, "rules", {"rule", "fault lines", "students"});
    for (const int r : rules_by_faults(t)) {
      out += "<tr>";
      cell(out, rule_label(r), true);
      cell(out, std::to_string(t.rule_faults[static_cast<std::size_t>(r)]));
      cell(out, std::to_string(t.rule_students[static_cast<std::size_t>(r)]));
      out += "</tr>\n";
    }
    out += "</tbody></table>\n<p>Exercises with most fault lines, by rule:</p>\n";
    table_head(out, "exercise-rules", {"exercise", "fault lines", "1", "2", "3", "4", "5", "6", "7"});
    static_assert(usage_log::k_rules == 7, "one column per rule");
    for (const std::uint32_t i : exercises_by_faults(t)) {
      const exercise_stats& e = t.exercises[i];
      if (e.faults == 0) break;
      out += "<tr>";
      cell(out, e.name, true);
      cell(out, std::to_string(e.faults));
      for (int r = 1; r <= usage_log::k_rules; ++r)
        cell(out, std::to_string(e.faults_by_rule[static_cast<std::size_t>(r)]));
      out += "</tr>\n";
    }
    out += "</tbody></table>\n";
  }
  out += "</section>\n";

  // Libraries.
  std::vector<bar> library_bars;
  for (const auto& [name, builds] : libraries_by_use(t)) {
    if (library_bars.size() == 20) break;
    library_bars.push_back({name, {static_cast<double>(builds)}});
  }
  out += "<section><h2>Libraries used</h2>\n";
  out += row_chart({"chart-libraries",
                    "Course libraries named by builds",
                    "builds naming the library",
                    "library",
                    {"builds"},
                    {"#1565c0"},
                    ""},
                   library_bars, 0);
  out += "</section>\n";

  // Students stuck.
  out += "<section><h2>Students stuck</h2>\n<p>Failed builds in a row on one exercise, to the end of the log.</p>\n";
  table_head(out, "stuck", {"login", "uid", "group", "exercise", "failures in a row"});
  for (const stuck_student& s : stuck_students(t, k_top_rows)) {
    const student_stats& st = t.students[s.student];
    out += "<tr>";
    cell(out, st.login, true);
    cell(out, st.uid);
    cell(out, st.group, true);
    cell(out, t.exercises[s.exercise].name, true);
    cell(out, std::to_string(s.failures));
    out += "</tr>\n";
  }
  out += "</tbody></table></section>\n";

  // What was skipped.
  out += "<section><h2>Skipped</h2>\n";
  table_head(out, "skipped", {"kind", "count"});
  for (int k = 0; k < usage_log::k_skip_kinds; ++k) {
    out += "<tr>";
    cell(out, usage_log::skip_label(static_cast<usage_log::skip_kind>(k)), true);
    cell(out, std::to_string(t.skipped[static_cast<std::size_t>(k)]));
    out += "</tr>\n";
  }
  out += "<tr>";
  cell(out, "left out by --since, --until or --group", true);
  cell(out, std::to_string(t.left_out));
  out += "</tr>\n</tbody></table></section>\n</body></html>\n";
  return out;
}

}  // namespace report
