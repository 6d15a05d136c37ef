#include "report/sections.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <span>
#include <tuple>
#include <utility>

#include "report/calendar.h"
#include "report/figures.h"

namespace report {
namespace {

// Outcome colours: dark green, mid red and light grey stay apart in greyscale too.
constexpr std::string_view k_ok_colour = "#1b5e20", k_failed_colour = "#e53935", k_unknown_colour = "#bdbdbd";

// The columns of an outcome count, as `append_counts` fills them.
constexpr column k_count_columns[] = {
    {"builds", "builds"},   {"OK", "successes"},         {"failed", "failures"},
    {"unknown", "unknown"}, {"success", "success_rate"},
};

// The per-rule columns of the exercises: the page's headings, then the CSV file's.
constexpr column k_rule_columns[] = {
    {"1", "faults_rule_1"}, {"2", "faults_rule_2"}, {"3", "faults_rule_3"}, {"4", "faults_rule_4"},
    {"5", "faults_rule_5"}, {"6", "faults_rule_6"}, {"7", "faults_rule_7"},
};
static_assert(std::size(k_rule_columns) == usage_log::k_rules, "one column per rule");

cell text_cell(std::string_view text) { return {cell_kind::text, std::string(text)}; }
cell number_cell(long long n) { return {cell_kind::number, std::to_string(n)}; }
cell seconds_cell(long long seconds) { return {cell_kind::seconds, {}, static_cast<double>(seconds)}; }
cell day_cell(long long day) { return {cell_kind::day, {}, static_cast<double>(day)}; }

void append_counts(std::vector<cell>& row, const outcome_counts& c) {
  for (const long long n : {c.builds, c.successes, c.failures, c.unknown}) row.push_back(number_cell(n));
  row.push_back({cell_kind::rate, {}, success_rate(c)});
}

// `name`'s column, then the outcome counts, then `more`.
std::vector<column> counts_columns(column name, std::initializer_list<column> more) {
  std::vector<column> columns{name};
  columns.insert(columns.end(), std::begin(k_count_columns), std::end(k_count_columns));
  columns.insert(columns.end(), more);
  return columns;
}

chart_frame outcome_frame(std::string id, std::string title, std::string x_label, std::string y_label) {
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

std::string plural_line(const char* format, long long count) {
  char text[128];
  std::snprintf(text, sizeof text, format, count, count == 1 ? "" : "s");
  return text;
}

// Shows the first rows of a list of `listed` on the page and the screen, and charts those the page shows.
void bound_rows(section& s, std::size_t listed, std::size_t screen_rows = k_screen_rows) {
  s.listed = listed;
  s.page_rows = std::min({listed, k_page_rows, s.rows.size()});
  s.screen_rows = std::min({listed, screen_rows, s.rows.size()});
  if (s.bars.size() > s.page_rows) s.bars.resize(s.page_rows);
}

// One bar per day, week, month or year of the calendar from the log's first day to its last, the
// days without builds included: a holiday is a gap, and years of logs still make a readable chart.
section days_section(const tally& t) {
  const calendar_axis axis =
      t.days.empty() ? calendar_axis{} : calendar_between(t.days.begin()->first, t.days.rbegin()->first);
  const std::string_view unit = unit_name(axis.unit);
  const int unit_size = static_cast<int>(unit.size());
  // Whole format strings: short literals glued together end up in the binary cut into pieces that a
  // spelling check reads as misspelt words.
  char title[64], chart_title[64];
  std::snprintf(title, sizeof title, "Builds per %.*s", unit_size, unit.data());
  std::snprintf(chart_title, sizeof chart_title, "Builds per %.*s, by outcome", unit_size, unit.data());
  section s{.id = "days", .title = title, .on_screen = false, .chart = chart_kind::columns};
  s.frame = outcome_frame("chart-days", chart_title, std::string(unit_axis_label(axis.unit)), "builds");
  for (std::size_t i = 0; i < axis.buckets; ++i)
    s.bars.push_back({bucket_label(axis, i), std::vector<double>(s.frame.series.size())});
  for (const auto& [day, counts] : t.days) {
    std::vector<double>& sum = s.bars[bucket_of(axis, day)].values;
    const std::vector<double> values = outcome_values(counts);
    if (sum.size() < values.size()) sum.resize(values.size());
    for (std::size_t v = 0; v < values.size(); ++v) sum[v] += values[v];
  }
  return s;
}

section hours_section(const tally& t) {
  section s{.id = "hours", .title = "When the class works", .on_screen = false, .chart = chart_kind::heat_map};
  s.frame = {"chart-hours", "Builds by hour and weekday", "hour of the day (local time)", "weekday", {}, {}, " builds"};
  s.grid.rows.assign(std::begin(k_weekdays), std::end(k_weekdays));
  for (int h = 0; h < 24; ++h) s.grid.columns.push_back((h < 10 ? "0" : "") + std::to_string(h));
  for (const auto& week_day : t.hours) s.grid.counts.emplace_back(week_day.begin(), week_day.end());
  return s;
}

section groups_section(const tally& t) {
  section s{.id = "groups", .title = "Groups", .chart = chart_kind::rows, .scale_end = 100};
  s.frame = {"chart-groups",
             "Success rate per group",
             "builds that succeeded, of known outcomes (%)",
             "group",
             {"success rate"},
             {std::string(k_ok_colour)},
             " %"};
  s.frame.counts = false;
  s.columns = counts_columns({"group", "group"}, {{"students", "students"}});
  for (const std::uint32_t i : groups_by_builds(t)) {
    const group_stats& g = t.groups[i];
    std::vector<cell>& row = s.rows.emplace_back(std::vector<cell>{text_cell(g.name)});
    append_counts(row, g.counts);
    row.push_back(number_cell(g.students));
    const double rate = success_rate(g.counts);
    if (s.bars.size() < k_page_rows) s.bars.push_back({g.name, {rate < 0 ? 0 : rate}});
  }
  bound_rows(s, s.rows.size());
  s.page_rest = "groups.csv";
  s.screen_rest = "groups.csv, the page";
  s.screen = {{0, "Group", 0, -10}, {1, "builds", 1, 8},   {2, "OK", 1, 7},     {3, "failed", 1, 7},
              {4, "unknown", 1, 7}, {6, "students", 1, 8}, {5, "success", 1, 8}};
  return s;
}

// Every host, in hosts.csv by the name the syslog line gave (empty for plain logs); on the page
// and the screen only when entries came through syslog.
section hosts_section(const tally& t) {
  const bool shown = has_hosts(t);
  section s{.id = "hosts", .title = "Lab machines", .on_page = shown, .on_screen = shown, .chart = chart_kind::rows};
  s.frame = outcome_frame("chart-hosts", "Builds per lab machine, by outcome", "builds", "lab machine");
  s.columns = {{"", "host"}, {"lab machine", ""}};
  s.columns.insert(s.columns.end(), std::begin(k_count_columns), std::end(k_count_columns));
  for (const std::uint32_t i : hosts_by_builds(t)) {
    const host_stats& h = t.hosts[i];
    const std::string_view name = h.name.empty() ? "(plain log)" : std::string_view(h.name);
    std::vector<cell>& row = s.rows.emplace_back(std::vector<cell>{text_cell(h.name), text_cell(name)});
    append_counts(row, h.counts);
    if (s.bars.size() < k_page_rows) s.bars.push_back({std::string(name), outcome_values(h.counts)});
  }
  bound_rows(s, s.rows.size());
  s.page_rest = "hosts.csv";
  s.screen = {{1, "Lab machine", 0, -16}, {2, "builds", 1, 8},  {3, "OK", 1, 7},
              {4, "failed", 1, 7},        {5, "unknown", 1, 7}, {6, "success", 1, 8}};
  s.screen_rest = "hosts.csv, the page";
  return s;
}

// Every exercise in exercises.csv with its faults and time-to-fix; the page and the screen show
// those with most failures.
section exercises_section(const tally& t) {
  section s{.id = "exercises", .title = "Exercises with most failures", .chart = chart_kind::rows};
  s.screen_title = s.title;
  s.frame = {"chart-exercises",
             "Exercises by failed builds",
             "failed builds",
             "exercise",
             {"failed"},
             {std::string(k_failed_colour)},
             ""};
  s.columns = counts_columns({"exercise", "exercise"}, {{"students", "students"}, {"", "faults"}});
  for (const column& c : k_rule_columns) s.columns.push_back({"", c.csv});
  s.columns.insert(s.columns.end(), {{"", "fixed"}, {"", "median_fix_s"}, {"", "p90_fix_s"}, {"", "open"}});
  std::size_t failing = 0;
  for (const std::uint32_t i : exercises_by_failures(t)) {
    const exercise_stats& e = t.exercises[i];
    std::vector<cell>& row = s.rows.emplace_back(std::vector<cell>{text_cell(e.name)});
    append_counts(row, e.counts);
    for (const long long n : {e.students, e.faults}) row.push_back(number_cell(n));
    for (int r = 1; r <= usage_log::k_rules; ++r)
      row.push_back(number_cell(e.faults_by_rule[static_cast<std::size_t>(r)]));
    row.push_back(number_cell(e.fixed));
    for (const long long n : {e.median_fix, e.p90_fix}) row.push_back(seconds_cell(n));
    row.push_back(number_cell(e.open));
    // Most failures first: the exercises with none come last and are not listed.
    if (e.counts.failures == 0) continue;
    ++failing;
    if (s.bars.size() < k_page_rows) s.bars.push_back({e.name, {static_cast<double>(e.counts.failures)}});
  }
  bound_rows(s, failing);
  s.page_rest = "exercises.csv";
  s.screen_rest = "exercises.csv, the page";
  s.screen = {{3, "failures", 2, 8}, {1, "builds", 1, 7}, {6, "students", 1, 8}, {0, "exercise", 2, 0}};
  return s;
}

section time_to_fix_section(const tally& t) {
  section s{.id = "fix", .title = "Time to fix", .chart = chart_kind::rows};
  s.note =
      "For each student and exercise, in order of time: a failed build or a fault line opens an episode, the next "
      "successful build closes it; its time to fix is the time between the two. An exercise's median and 90th "
      "percentile are those of its closed episodes.";
  s.screen_title = "Time to fix: from a failed attempt to the next success, longest median first";
  s.frame = {"chart-fix",
             "Median time to fix per exercise",
             "median time from a failed attempt to the next success (minutes)",
             "exercise",
             {"median"},
             {"#6a1b9a"},
             " min"};
  s.frame.counts = false;
  s.columns = {{"exercise", ""}, {"median", ""}, {"90th percentile", ""}, {"episodes closed", ""}, {"still open", ""}};
  for (const std::uint32_t i : exercises_by_median_fix(t)) {
    const exercise_stats& e = t.exercises[i];
    s.rows.push_back({text_cell(e.name), seconds_cell(e.median_fix), seconds_cell(e.p90_fix), number_cell(e.fixed),
                      number_cell(e.open)});
    if (s.bars.size() < k_page_rows) s.bars.push_back({e.name, {static_cast<double>(e.median_fix) / 60}});
  }
  bound_rows(s, s.rows.size());
  s.page_rest = "exercises.csv";
  s.screen_rest = "exercises.csv, the page";
  s.screen = {{1, "median", 2, 10}, {2, "p90", 1, 12}, {3, "fixed", 1, 6}, {4, "open", 1, 6}, {0, "exercise", 2, 0}};
  return s;
}

section rules_section(const tally& t) {
  section s{.id = "rules", .title = "Rules broken most"};
  if (t.faults == 0) {
    s.note =
        "No fault line in these logs: orvik writes one for each build stopped on a fault of the student's program "
        "when it is built with ORVIK_LOG_FAULTS.";
    s.screen_title = "Rules broken: no fault line (orvik writes them when built with ORVIK_LOG_FAULTS)";
    return s;
  }
  s.screen_title = plural_line("Rules broken most: %lld fault line%s, by rule", t.faults);
  s.chart = chart_kind::rows;
  s.frame = {"chart-rules", "Fault lines by rule", "fault lines", "rule", {"faults"}, {"#ef6c00"}, "", 470};
  s.columns = {{"rule", ""}, {"fault lines", ""}, {"students", ""}};
  for (const int r : rules_by_faults(t)) {
    const auto at = static_cast<std::size_t>(r);
    s.rows.push_back({text_cell(rule_label(r)), number_cell(t.rule_faults[at]), number_cell(t.rule_students[at])});
    s.bars.push_back({rule_label(r), {static_cast<double>(t.rule_faults[at])}});
  }
  s.page_rows = s.screen_rows = s.rows.size();
  s.screen = {{1, "faults", 2, 8}, {2, "students", 1, 8}, {0, "rule", 2, 0}};
  return s;
}

// The exercises with fault lines, by rule: on the page, a second table of the rules' section.
section exercise_rules_section(const tally& t) {
  section s{.id = "exercise-rules", .title = "Exercises with most fault lines, by rule", .nested = true};
  s.screen_title = s.title;
  s.columns = {{"exercise", ""}, {"fault lines", ""}};
  s.screen = {{1, "faults", 2, 8}};
  for (const column& c : k_rule_columns) {
    s.screen.push_back({s.columns.size(), c.page, 0, 6});
    s.columns.push_back({c.page, ""});
  }
  s.screen.push_back({0, "exercise", 2, 0});
  for (const std::uint32_t i : exercises_by_faults(t)) {
    const exercise_stats& e = t.exercises[i];
    if (e.faults == 0) break;
    std::vector<cell>& row = s.rows.emplace_back(std::vector<cell>{text_cell(e.name), number_cell(e.faults)});
    for (int r = 1; r <= usage_log::k_rules; ++r)
      row.push_back(number_cell(e.faults_by_rule[static_cast<std::size_t>(r)]));
  }
  bound_rows(s, s.rows.size());
  s.page_rest = "exercises.csv";
  s.screen_rest = "exercises.csv, the page";
  return s;
}

section libraries_section(const tally& t) {
  section s{.id = "libraries", .title = "Libraries used", .on_screen = false, .chart = chart_kind::rows};
  s.frame = {"chart-libraries",
             "Course libraries named by builds",
             "builds naming the library",
             "library",
             {"builds"},
             {"#1565c0"},
             ""};
  for (const auto& [name, builds] : libraries_by_use(t)) {
    if (s.bars.size() == k_page_rows) break;
    s.bars.push_back({name, {static_cast<double>(builds)}});
  }
  return s;
}

section stuck_section(const tally& t) {
  section s{.id = "stuck",
            .title = "Students stuck",
            .note = "Failed builds in a row on one exercise, to the end of the log."};
  s.screen_title = "Students stuck: failures in a row on one exercise, to the end of the log";
  // The screen has room for one text column: who is stuck, where.
  s.columns = {{"login", ""}, {"uid", ""}, {"group", ""}, {"exercise", ""}, {"failures in a row", ""}, {"", ""}};
  const std::vector<stuck_student> stuck_list = stuck_students(t, t.students.size());
  // No CSV file has this list: only the rows the page shows are kept.
  for (const stuck_student& stuck : std::span(stuck_list).first(std::min(stuck_list.size(), k_page_rows))) {
    const student_stats& st = t.students[stuck.student];
    const std::string& exercise = t.exercises[stuck.exercise].name;
    const std::string who = st.login + (st.uid.empty() ? "" : " (" + st.uid + ")") + ", " + st.group + ", " + exercise;
    s.rows.push_back({text_cell(st.login),
                      {cell_kind::number, st.uid},
                      text_cell(st.group),
                      text_cell(exercise),
                      number_cell(stuck.failures),
                      text_cell(who)});
  }
  bound_rows(s, stuck_list.size(), k_screen_stuck_rows);
  s.page_rest = "students.csv";
  s.screen_rest = "students.csv, the page";
  s.screen = {{4, "in a row", 2, 8}, {5, "login (uid), group, exercise", 2, 0}};
  return s;
}

// students.csv: every student, with the longest current run of failures on one exercise.
section students_section(const tally& t) {
  section s{.id = "students", .on_page = false, .on_screen = false};
  s.columns = counts_columns({"", "login"}, {{"", "uid"},
                                             {"", "group"},
                                             {"", "exercises"},
                                             {"", "failures_in_a_row"},
                                             {"", "stuck_exercise"},
                                             {"", "first_date"},
                                             {"", "last_date"},
                                             {"", "faults"}});
  std::vector<stuck_student> stuck_by_student(t.students.size());
  for (const stuck_student& stuck : stuck_students(t, t.students.size())) stuck_by_student[stuck.student] = stuck;
  for (std::size_t i = 0; i < t.students.size(); ++i) {
    const student_stats& st = t.students[i];
    const stuck_student& stuck = stuck_by_student[i];
    std::vector<cell>& row = s.rows.emplace_back(std::vector<cell>{text_cell(st.login)});
    append_counts(row, st.counts);
    row.push_back({cell_kind::number, st.uid});
    row.push_back(text_cell(st.group));
    row.push_back(number_cell(st.exercises));
    row.push_back(number_cell(stuck.failures));
    row.push_back(text_cell(stuck.failures > 0 ? std::string_view(t.exercises[stuck.exercise].name) : ""));
    row.push_back(day_cell(st.first_day));
    row.push_back(day_cell(st.last_day));
    row.push_back(number_cell(st.faults));
  }
  return s;
}

// The logins seen with more than one uid and the uids seen with more than one login: one row per
// login and uid of such a student, with its entries and the first and last date stamps seen.
section identities_section(const tally& t) {
  section s{.id = "identities", .title = "Identities"};
  s.note =
      "A login is what the student's environment says (USER), which the student can set; a uid is the real uid of "
      "the build's process. Logins seen with more than one uid, and uids seen with more than one login, with their "
      "builds and fault lines and the first and last date stamps seen.";
  s.columns = {{"login", "login"}, {"uid", "uid"},   {"attempts", "attempts"},
               {"first", "first"}, {"last", "last"}, {"", ""}};
  std::vector<identity_conflict> conflicts = identity_conflicts(t);
  std::stable_sort(conflicts.begin(), conflicts.end(), [&](const identity_conflict& a, const identity_conflict& b) {
    const student_stats &x = t.students[a.student], &y = t.students[b.student];
    return std::tie(x.login, x.uid) < std::tie(y.login, y.uid);
  });
  for (const identity_conflict& c : conflicts) {
    const student_stats& st = t.students[c.student];
    s.rows.push_back({text_cell(st.login),
                      {cell_kind::number, st.uid},
                      number_cell(st.counts.builds + st.faults),
                      text_cell(st.first_stamp),
                      text_cell(st.last_stamp),
                      text_cell(st.login + " (" + st.uid + ")")});
  }
  bound_rows(s, s.rows.size());
  s.page_rest = "identities.csv";
  s.screen_rest = "identities.csv, the page";
  // The summary tells only of a mismatch; the page says there is none.
  if (s.rows.empty()) {
    s.on_screen = false;
    s.note += " None in these logs.";
    return s;
  }
  s.screen_title =
      plural_line("Identities: %lld login and uid pair%s where a login has several uids or a uid several logins",
                  static_cast<long long>(s.rows.size()));
  s.screen = {{2, "attempts", 2, 8}, {3, "first", 2, -20}, {4, "last", 1, -20}, {5, "login (uid)", 2, 0}};
  return s;
}

// The count of refusals when a date or group filter is given.
constexpr std::string_view k_refusals_not_counted = "not counted with a date or group filter";

// The pieces of lines that gave no entry, by kind, and last the entries the options left out.
section skipped_section(const tally& t) {
  section s{.id = "skipped", .title = "Skipped", .screen_title = "Skipped:", .screen_one_line = true};
  s.columns = {{"kind", "kind"}, {"count", "count"}};
  for (int k = 0; k < usage_log::k_skip_kinds; ++k) {
    const auto kind = static_cast<usage_log::skip_kind>(k);
    const bool counted = kind != usage_log::skip_kind::refusal || t.refusals_counted;
    s.rows.push_back({text_cell(usage_log::skip_label(kind)), counted
                                                                  ? number_cell(t.skipped[static_cast<std::size_t>(k)])
                                                                  : text_cell(k_refusals_not_counted)});
  }
  s.rows.push_back({text_cell("left out by --since, --until or --group"), number_cell(t.left_out)});
  s.page_rows = s.screen_rows = s.rows.size();
  return s;
}

}  // namespace

report_model compute_sections(const tally& t) {
  report_model m;
  m.head = {period_text(t),
            t.total,
            static_cast<long long>(t.days.size()),
            t.undated,
            static_cast<long long>(t.students.size()),
            static_cast<long long>(t.groups.size()),
            static_cast<long long>(t.exercises.size()),
            t.faults};
  std::vector<section>& list = m.sections;
  list.push_back(days_section(t));
  list.push_back(hours_section(t));
  list.push_back(groups_section(t));
  list.push_back(hosts_section(t));
  list.push_back(exercises_section(t));
  list.push_back(time_to_fix_section(t));
  list.push_back(rules_section(t));
  if (t.faults > 0) list.push_back(exercise_rules_section(t));
  list.push_back(libraries_section(t));
  list.push_back(stuck_section(t));
  list.push_back(identities_section(t));
  list.push_back(students_section(t));
  list.push_back(skipped_section(t));
  return m;
}

std::string display_text(const cell& c) {
  switch (c.kind) {
    case cell_kind::text:
    case cell_kind::number: return c.text;
    case cell_kind::rate: return rate_text(c.value);
    case cell_kind::seconds: return duration_text(static_cast<long long>(c.value));
    case cell_kind::day: return c.value < 0 ? "" : day_text(static_cast<long long>(c.value));
  }
  return c.text;
}

bool has_csv(const section& s) {
  return std::any_of(s.columns.begin(), s.columns.end(), [](const column& c) { return !c.csv.empty(); });
}

}  // namespace report
