/*
 * Turns a finished tally into the report model: a list of sections, each with its columns (a page
 * heading and a CSV name), rows of typed cells, optional chart bars with their frame, and how many
 * rows the page and the screen show. `compute_sections` calls one builder per section in a fixed
 * order; each builder reads only the tally, except that the stuck list is worked out once and
 * shared by the stuck and students sections. Cells keep their kind and raw value, so that
 * `display_text` can format rates, durations and days later. A section with no non-empty CSV name
 * has no CSV, as `has_csv` tells.
 */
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
#include "report/now.h"

namespace report {
namespace {

// Outcome colours: dark green, mid red, orange and light grey stay apart in greyscale too.
constexpr std::string_view k_ok_colour = "#1b5e20", k_failed_colour = "#c62828", k_refused_colour = "#fb8c00",
                           k_unknown_colour = "#bdbdbd";

// The columns of an outcome count, as `append_counts` fills them: the page counts attempts; the
// CSV files keep the columns they always had in their place, and add the attempts and the refused
// ones at the end of the row (`append_attempts`).
constexpr column k_count_columns[] = {
    {"attempts", ""}, {"", "builds"},         {"OK", "successes"},         {"failed", "failures"},
    {"refused", ""},  {"unknown", "unknown"}, {"success", "success_rate"},
};
// Both columns have only a CSV name, so they are CSV-only; `append_attempts` fills them in this
// order, and every builder that uses `counts_columns` calls it last.
constexpr column k_attempt_columns[] = {{"", "attempts"}, {"", "refused"}};

// The per-rule columns of the exercises: the page's headings, then the CSV file's.
constexpr column k_rule_columns[] = {
    {"1", "faults_rule_1"}, {"2", "faults_rule_2"}, {"3", "faults_rule_3"}, {"4", "faults_rule_4"},
    {"5", "faults_rule_5"}, {"6", "faults_rule_6"}, {"7", "faults_rule_7"},
};
// Adding a rule to `usage_log::k_rules` fails the build here until a column is added, so the
// per-rule loops below and these headings stay the same length.
static_assert(std::size(k_rule_columns) == usage_log::k_rules, "one column per rule");

// Text and number cells hold their final text; the seconds, day and rate cells below leave the
// text empty and keep a double in `value`, which `display_text` formats.
cell text_cell(std::string_view text) { return {cell_kind::text, std::string(text)}; }
cell number_cell(long long n) { return {cell_kind::number, std::to_string(n)}; }
// The seconds are kept whole here and become a duration text only when shown; the CSV side can
// still read `value`.
cell seconds_cell(long long seconds) { return {cell_kind::seconds, {}, static_cast<double>(seconds)}; }
cell day_cell(long long day) { return {cell_kind::day, {}, static_cast<double>(day)}; }
cell rate_cell(double rate) { return {cell_kind::rate, {}, rate}; }

// A repeated error density, with two decimals.
cell density_cell(double density) {
  // Kept as a number cell so it lines up as a number, but with the text fixed now: a density of
  // 4/3 reads "1.33".
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", density);
  return {cell_kind::number, text};
}

// Seven cells in the order of `k_count_columns` and of the `count_column` values: attempts,
// builds, successes, failures, refused, unknown, then the success rate. Changing one order without
// the others shifts every screen column that picks a cell by index.
void append_counts(std::vector<cell>& row, const outcome_counts& c) {
  for (const long long n : {c.attempts(), c.builds, c.successes, c.failures, c.refused, c.unknown})
    row.push_back(number_cell(n));
  row.push_back(rate_cell(success_rate(c)));
}

// The two CSV-only cells at the end of a row, attempts then refused, matching `k_attempt_columns`.
void append_attempts(std::vector<cell>& row, const outcome_counts& c) {
  row.push_back(number_cell(c.attempts()));
  row.push_back(number_cell(c.refused));
}

// `name`'s column, then the outcome counts, then `more`, then the attempts' columns at the end.
std::vector<column> counts_columns(column name, std::initializer_list<column> more) {
  // For the groups section, one name column, seven counts, one "students" column and two attempt
  // columns make eleven, the same count of cells its rows get.
  std::vector<column> columns{name};
  columns.insert(columns.end(), std::begin(k_count_columns), std::end(k_count_columns));
  columns.insert(columns.end(), more);
  columns.insert(columns.end(), std::begin(k_attempt_columns), std::end(k_attempt_columns));
  return columns;
}

// Where `counts_columns` puts the outcome counts, after the name's column.
enum count_column : std::size_t {
  // Cell 0 is the name; these indexes hold only for rows built by `counts_columns` and
  // `append_counts`, and `after_counts` (8) is the first column of `more`.
  attempts_column = 1,
  builds_column,
  ok_column,
  failed_column,
  refused_column,
  unknown_column,
  success_column,
  after_counts
};

// The four series, with their colours, are in the order `outcome_values` returns the values, so
// each bar's values line up with their series.
chart_frame outcome_frame(std::string id, std::string title, std::string x_label, std::string y_label) {
  return {std::move(id),
          std::move(title),
          std::move(x_label),
          std::move(y_label),
          {"OK", "failed", "refused", "unknown"},
          {std::string(k_ok_colour), std::string(k_failed_colour), std::string(k_refused_colour),
           std::string(k_unknown_colour)},
          " attempts"};
}

// Attempts are left out: the four values are the parts that stack up to a bar's length.
std::vector<double> outcome_values(const outcome_counts& c) {
  return {static_cast<double>(c.successes), static_cast<double>(c.failures), static_cast<double>(c.refused),
          static_cast<double>(c.unknown)};
}

// The format must take a `long long` then a string, which is "" for a count of 1 and "s"
// otherwise: ("%lld pair%s", 3) gives "3 pairs". Longer text is cut at 127 characters.
std::string plural_line(const char* format, long long count) {
  char text[128];
  std::snprintf(text, sizeof text, format, count, count == 1 ? "" : "s");
  return text;
}

// Shows the first rows of a list of `listed` on the page and the screen, and charts those the page shows.
void bound_rows(section& s, std::size_t listed, std::size_t screen_rows) {
  // `listed` can be smaller than the rows: the exercises section passes the count of the course's
  // exercises so that the stray rows after them reach only the CSV file.
  s.listed = listed;
  s.page_rows = std::min({listed, k_page_rows, s.rows.size()});
  // A `screen_rows` of 0, as several sections pass, keeps every row off the screen.
  s.screen_rows = std::min({listed, screen_rows, s.rows.size()});
  // Bars beyond the rows the page shows are dropped, so the chart never has a bar whose row is not
  // in the table.
  if (s.bars.size() > s.page_rows) s.bars.resize(s.page_rows);
}

// One bar per day, week, month or year of the calendar from the log's first day to its last, the
// days without attempts included: a holiday is a gap, and years of logs still make a readable chart.
section days_section(const tally& t) {
  // `t.days` is read in key order, so its first and last keys are the earliest and the latest day;
  // with no day at all the axis is left at its default.
  const calendar_axis axis =
      t.days.empty() ? calendar_axis{} : calendar_between(t.days.begin()->first, t.days.rbegin()->first);
  const std::string_view unit = unit_name(axis.unit);
  const int unit_size = static_cast<int>(unit.size());
  // Whole format strings: short literals glued together end up in the binary cut into pieces that a
  // spelling check reads as misspelt words.
  char title[64], chart_title[64];
  // `%.*s` with the size, since the unit is a string_view and may have no terminating null.
  std::snprintf(title, sizeof title, "Attempts per %.*s", unit_size, unit.data());
  std::snprintf(chart_title, sizeof chart_title, "Attempts per %.*s, by outcome", unit_size, unit.data());
  // The designated initialisers must follow the order of `section`'s fields, or the build fails.
  section s{.id = "days", .title = title, .on_screen = false, .chart = chart_kind::columns};
  s.frame = outcome_frame("chart-days", chart_title, std::string(unit_axis_label(axis.unit)), "attempts");
  // Every bucket starts with one zero per series, so the loop below can add into any bucket, and a
  // bucket without attempts still gets its bar.
  for (std::size_t i = 0; i < axis.buckets; ++i)
    s.bars.push_back({bucket_label(axis, i), std::vector<double>(s.frame.series.size())});
  for (const auto& [day, counts] : t.days) {
    // Several days fall into one bucket when the axis counts weeks, months or years, hence the
    // values are added rather than set.
    std::vector<double>& sum = s.bars[bucket_of(axis, day)].values;
    const std::vector<double> values = outcome_values(counts);
    for (std::size_t v = 0; v < values.size(); ++v) sum[v] += values[v];
  }
  return s;
}

section hours_section(const tally& t) {
  // No series or colours: a heat map draws its counts from `s.grid`, not from bars.
  section s{.id = "hours", .title = "When the class works", .on_screen = false, .chart = chart_kind::heat_map};
  s.frame = {"chart-hours", "Attempts by hour and weekday", "hour of the day (local time)", "weekday", {}, {},
             " attempts"};
  // Rows are the weekdays and columns the 24 hours as "00" to "23", so each row of `t.hours` must
  // hold one count per hour, in weekday order.
  s.grid.rows.assign(std::begin(k_weekdays), std::end(k_weekdays));
  for (int h = 0; h < 24; ++h) s.grid.columns.push_back((h < 10 ? "0" : "") + std::to_string(h));
  for (const auto& week_day : t.hours) s.grid.counts.emplace_back(week_day.begin(), week_day.end());
  return s;
}

// The screen's columns of an outcome count, after a name `width` wide.
std::vector<screen_column> counts_on_screen(std::string_view name, int width) {
  // The first field of each entry is the row cell it shows, by the `count_column` indexes; the
  // name comes from cell 0.
  return {{0, name, 0, width},
          {attempts_column, "attempts", 1, 8},
          {ok_column, "OK", 1, 7},
          {failed_column, "failed", 1, 7},
          {refused_column, "refused", 1, 7},
          {unknown_column, "unknown", 1, 7},
          {success_column, "success", 1, 8}};
}

section groups_section(const tally& t) {
  // The scale ends at 100 because the bars are success rates in percent, not counts.
  section s{.id = "groups", .title = "Groups", .chart = chart_kind::rows, .scale_end = 100};
  s.frame = {"chart-groups",
             "Success rate per group",
             "attempts that succeeded, of known outcomes (%)",
             "group",
             {"success rate"},
             {std::string(k_ok_colour)},
             " %"};
  // The values are rates, so the frame is told they are not counts.
  s.frame.counts = false;
  s.columns = counts_columns({"group", "group"}, {{"students", "students"}});
  for (const std::uint32_t i : groups_by_attempts(t)) {
    const group_stats& g = t.groups[i];
    std::vector<cell>& row = s.rows.emplace_back(std::vector<cell>{text_cell(g.name)});
    append_counts(row, g.counts);
    row.push_back(number_cell(g.students));
    append_attempts(row, g.counts);
    const double rate = success_rate(g.counts);
    // A negative rate is drawn as an empty bar; bars stop at `k_page_rows`, while every group
    // still gets its row.
    if (s.bars.size() < k_page_rows) s.bars.push_back({g.name, {rate < 0 ? 0 : rate}});
  }
  bound_rows(s, s.rows.size(), k_screen_rows);
  s.screen_rank = 1;
  s.page_rest = "groups.csv";
  s.screen_rest = "groups.csv, the page";
  s.screen = counts_on_screen("Group", -10);
  // Inserted before the last screen column, so "students" (cell `after_counts`) comes between
  // "unknown" and "success".
  s.screen.insert(s.screen.end() - 1, {after_counts, "students", 1, 8});
  return s;
}

// Every host, in hosts.csv by the name the syslog line gave (empty for plain logs); on the page
// and the screen only when entries came through syslog.
section hosts_section(const tally& t) {
  const bool shown = has_hosts(t);
  // Hosts stay in hosts.csv even when hidden from the page and the screen.
  section s{.id = "hosts", .title = "Lab machines", .on_page = shown, .on_screen = shown, .chart = chart_kind::rows};
  s.frame = outcome_frame("chart-hosts", "Attempts per lab machine, by outcome", "attempts", "lab machine");
  // The first column is CSV-only and keeps the raw name, empty for plain logs; the page-only
  // column after the counts holds the name shown, with "(plain log)" in place of an empty one.
  s.columns = counts_columns({"", "host"}, {{"lab machine", ""}});
  for (const std::uint32_t i : hosts_by_attempts(t)) {
    const host_stats& h = t.hosts[i];
    const std::string_view name = h.name.empty() ? "(plain log)" : std::string_view(h.name);
    std::vector<cell>& row = s.rows.emplace_back(std::vector<cell>{text_cell(h.name)});
    append_counts(row, h.counts);
    row.push_back(text_cell(name));
    append_attempts(row, h.counts);
    if (s.bars.size() < k_page_rows) s.bars.push_back({std::string(name), outcome_values(h.counts)});
  }
  bound_rows(s, s.rows.size(), k_screen_host_rows);
  s.page_rest = "hosts.csv";
  s.screen = counts_on_screen("Lab machine", -16);
  // The screen shows the page's name cell, after the counts, instead of cell 0, so a plain log
  // reads "(plain log)" there too.
  s.screen.front().column = after_counts;
  s.screen_rest = "hosts.csv, the page";
  return s;
}

// Every exercise in exercises.csv: the course's ranked by the share of their attempts not OK,
// then the stray ones. The page and the screen rank the course's.
section exercises_section(const tally& t) {
  section s{
      .id = "exercises", .title = "Exercises by share of attempts not OK", .chart = chart_kind::rows, .scale_end = 100};
  s.note =
      "Attempts that failed or were refused, of those with a known outcome; stray exercises (tried by a single "
      "student at most twice, or by fewer than 3 students who are also under 5 % of the class) are not ranked.";
  s.screen_title = "Exercises, by share of attempts not OK";
  s.frame = {"chart-exercises",
             "Exercises by share of attempts not OK",
             "attempts failed or refused, of known outcomes (%)",
             "exercise",
             {"failed", "refused"},
             {std::string(k_failed_colour), std::string(k_refused_colour)},
             " %"};
  s.frame.counts = false;
  // The columns below must follow, one for one, the cells each loop pass pushes: 31 in all, where
  // the page-only ones (reached OK, median attempts, time to fix) come before the CSV-only tail.
  s.columns = {{"exercise", "exercise"}};
  s.columns.insert(s.columns.end(), std::begin(k_count_columns), std::end(k_count_columns));
  s.columns.insert(s.columns.end(), {{"students", "students"},
                                     {"reached OK", ""},
                                     {"attempts to first OK (median)", ""},
                                     {"time to fix (median)", ""},
                                     {"", "faults"}});
  // The per-rule columns are CSV-only here; the exercise-rules section shows the same counts on
  // the page.
  for (const column& c : k_rule_columns) s.columns.push_back({"", c.csv});
  s.columns.insert(s.columns.end(), {{"", "fixed"}, {"", "median_fix_s"}, {"", "p90_fix_s"}, {"", "open"}});
  s.columns.insert(s.columns.end(), std::begin(k_attempt_columns), std::end(k_attempt_columns));
  s.columns.insert(
      s.columns.end(),
      {{"", "reached_ok"}, {"", "median_attempts_to_ok"}, {"", "stray"}, {"", "top_error"}, {"", "top_error_count"}});
  std::size_t course_exercises = 0;
  for (const std::uint32_t i : exercises_by_difficulty(t)) {
    const exercise_stats& e = t.exercises[i];
    std::vector<cell>& row = s.rows.emplace_back(std::vector<cell>{text_cell(e.name)});
    append_counts(row, e.counts);
    row.push_back(number_cell(e.students));
    row.push_back(number_cell(e.reached_ok));
    // The page shows "-" when nobody reached OK, while the CSV cell pushed further down stays
    // empty.
    row.push_back(e.median_attempts_to_ok < 0 ? text_cell("-") : number_cell(e.median_attempts_to_ok));
    row.push_back(seconds_cell(e.median_fix));
    // The "faults" CSV column counts the refused attempts.
    row.push_back(number_cell(e.counts.refused));
    // `faults_by_rule` is read by rule number, from 1 to `k_rules`.
    for (int r = 1; r <= usage_log::k_rules; ++r)
      row.push_back(number_cell(e.faults_by_rule[static_cast<std::size_t>(r)]));
    row.push_back(number_cell(e.fixed));
    for (const long long n : {e.median_fix, e.p90_fix}) row.push_back(seconds_cell(n));
    row.push_back(number_cell(e.open));
    append_attempts(row, e.counts);
    row.push_back(number_cell(e.reached_ok));
    // Empty when nobody reached OK, as the other figures that have no value.
    row.push_back({cell_kind::number, e.median_attempts_to_ok < 0 ? "" : std::to_string(e.median_attempts_to_ok)});
    row.push_back(number_cell(e.stray ? 1 : 0));
    row.push_back(text_cell(kind_text(t, e.top_error)));
    row.push_back(number_cell(e.top_error_count));
    // A stray exercise keeps its CSV row but is neither counted for `listed` nor charted.
    if (e.stray) continue;
    ++course_exercises;
    const outcome_counts& c = e.counts;
    // Unknown outcomes are left out of the share: 12 OK, 6 failed and 2 refused give bars of 30 %
    // failed and 10 % refused.
    const long long known = c.successes + c.failures + c.refused;
    if (s.bars.size() < k_page_rows && known > 0) {
      s.bars.push_back({e.name,
                        {100.0 * static_cast<double>(c.failures) / static_cast<double>(known),
                         100.0 * static_cast<double>(c.refused) / static_cast<double>(known)}});
    }
  }
  // Passing the course's count, not the rows', stops the page and the screen before the stray rows
  // that follow them in this order.
  bound_rows(s, course_exercises, k_screen_rows);
  s.screen_floor = 3;
  s.screen_rank = 3;
  s.page_rest = "exercises.csv";
  s.screen_rest = "exercises.csv, the page";
  // The screen shows the success rate first, then attempts, failed, refused, students
  // (`after_counts`), reached (`after_counts + 1`) and the median time to fix (`after_counts +
  // 3`), with the name last.
  s.screen = {{success_column, "success", 0, 8},         {attempts_column, "attempts", 1, 8},
              {failed_column, "failed", 1, 7},           {refused_column, "refused", 1, 7},
              {after_counts, "students", 1, 8},          {after_counts + 1, "reached", 1, 7},
              {after_counts + 3, "fix (median)", 1, 12}, {0, "exercise", 2, 0}};
  return s;
}

// Only the stored counts are added; the attempts come from `attempts()`, which this code never
// assigns.
void add_counts(outcome_counts& to, const outcome_counts& from) {
  to.builds += from.builds;
  to.successes += from.successes;
  to.failures += from.failures;
  to.unknown += from.unknown;
  to.refused += from.refused;
}

// The stray exercises, folded into one row "other" under the ranked ones, then listed.
section stray_section(const tally& t) {
  // Nested, and given no chart: it stands as a table under the ranked exercises.
  section s{.id = "stray", .title = "Other: stray exercises, not ranked", .nested = true};
  s.columns = {{"exercise", ""}, {"attempts", ""}, {"students", ""}, {"OK", ""}, {"failed", ""}, {"refused", ""}};
  outcome_counts total;
  std::size_t strays = 0;
  std::vector<std::vector<cell>> rows;
  for (const std::uint32_t i : exercises_by_difficulty(t)) {
    const exercise_stats& e = t.exercises[i];
    if (!e.stray) continue;
    ++strays;
    add_counts(total, e.counts);
    // At most `k_page_rows - 1` listed rows are kept, which with the "other" row on top makes at
    // most `k_page_rows` rows; every stray is still counted in the total.
    if (rows.size() + 1 < k_page_rows) {
      rows.push_back({text_cell(e.name), number_cell(e.counts.attempts()), number_cell(e.students),
                      number_cell(e.counts.successes), number_cell(e.counts.failures), number_cell(e.counts.refused)});
    }
  }
  // With no stray exercise the section is hidden on both the page and the screen.
  if (strays == 0) {
    s.on_page = s.on_screen = false;
    return s;
  }
  // The total row leaves the students blank, as the exercises' student counts are not added up.
  s.rows.push_back({text_cell("other (" + std::to_string(strays) + (strays == 1 ? " exercise)" : " exercises)")),
                    number_cell(total.attempts()), text_cell(""), number_cell(total.successes),
                    number_cell(total.failures), number_cell(total.refused)});
  s.rows.insert(s.rows.end(), rows.begin(), rows.end());
  // `listed` counts the "other" row as well as each stray exercise.
  s.listed = strays + 1;
  s.page_rows = s.rows.size();
  s.page_rest = "exercises.csv";
  char title[160];
  std::snprintf(title, sizeof title, "Other: %zu stray exercise%s, %lld attempt%s, not ranked (exercises.csv)", strays,
                strays == 1 ? "" : "s", total.attempts(), total.attempts() == 1 ? "" : "s");
  // On the screen only the one-line title is given, with the total attempts; the listed rows are
  // for the page.
  s.screen_title = title;
  return s;
}

section time_to_fix_section(const tally& t) {
  section s{.id = "fix", .title = "Time to fix", .on_screen = false, .chart = chart_kind::rows};
  s.note =
      "For each student and exercise, in order of time: a failed or refused attempt opens an episode, the next "
      "successful build closes it; its time to fix is the time between the two. An exercise's median and 90th "
      "percentile are those of its closed episodes.";
  s.frame = {"chart-fix",
             "Median time to fix per exercise",
             "median time from a failed attempt to the next success (minutes)",
             "exercise",
             {"median"},
             {"#6a1b9a"},
             " min"};
  s.frame.counts = false;
  s.columns = {{"exercise", ""}, {"median", ""}, {"90th percentile", ""}, {"episodes closed", ""}, {"still open", ""}};
  // Stray exercises are skipped, so this section shows only the course's.
  for (const std::uint32_t i : exercises_by_median_fix(t)) {
    const exercise_stats& e = t.exercises[i];
    if (e.stray) continue;
    s.rows.push_back({text_cell(e.name), seconds_cell(e.median_fix), seconds_cell(e.p90_fix), number_cell(e.fixed),
                      number_cell(e.open)});
    // Medians are in seconds and the chart is in minutes: 150 s gives a bar of 2.5.
    if (s.bars.size() < k_page_rows) s.bars.push_back({e.name, {static_cast<double>(e.median_fix) / 60}});
  }
  // A screen limit of 0 keeps every row off the screen, matching `on_screen = false`.
  bound_rows(s, s.rows.size(), 0);
  s.page_rest = "exercises.csv";
  return s;
}

section rules_section(const tally& t) {
  section s{.id = "rules", .title = "Rules broken most", .screen_one_line = true};
  // The count of refused attempts stands for the fault lines here, and its zero is what picks the
  // note below.
  const long long faults = t.total.refused;
  if (faults == 0) {
    s.note =
        "No fault line in these logs: orvik writes one for each build stopped on a fault of the student's program "
        "when it is built with ORVIK_LOG_FAULTS.";
    s.on_screen = false;
    return s;
  }
  s.screen_title = plural_line("Rules broken: %lld refused attempt%s; by rule (fault lines, students):", faults);
  s.chart = chart_kind::rows;
  s.frame = {"chart-rules", "Fault lines by rule", "fault lines", "rule", {"faults"}, {"#ef6c00"}, "", 470};
  s.columns = {{"rule", ""}, {"fault lines", ""}, {"students", ""}};
  // Every rule that `rules_by_faults` returns gets a row and a bar; the page and the screen show
  // them all.
  for (const int r : rules_by_faults(t)) {
    const auto at = static_cast<std::size_t>(r);
    s.rows.push_back({text_cell(rule_label(r)), number_cell(t.rule_faults[at]), number_cell(t.rule_students[at])});
    s.bars.push_back({rule_label(r), {static_cast<double>(t.rule_faults[at])}});
  }
  s.page_rows = s.screen_rows = s.rows.size();
  return s;
}

// The exercises with fault lines, by rule: on the page, a second table of the rules' section.
section exercise_rules_section(const tally& t) {
  section s{
      .id = "exercise-rules", .title = "Exercises with most fault lines, by rule", .on_screen = false, .nested = true};
  s.columns = {{"exercise", ""}, {"fault lines", ""}};
  for (const column& c : k_rule_columns) s.columns.push_back({c.page, ""});
  for (const std::uint32_t i : exercises_by_faults(t)) {
    const exercise_stats& e = t.exercises[i];
    // The loop ends at the first exercise with no fault line, so it counts on
    // `exercises_by_faults` putting those after every exercise that has some.
    if (e.counts.refused == 0) break;
    std::vector<cell>& row = s.rows.emplace_back(std::vector<cell>{text_cell(e.name), number_cell(e.counts.refused)});
    for (int r = 1; r <= usage_log::k_rules; ++r)
      row.push_back(number_cell(e.faults_by_rule[static_cast<std::size_t>(r)]));
  }
  bound_rows(s, s.rows.size(), 0);
  s.page_rest = "exercises.csv";
  return s;
}

// The kinds of compiler error, most error lines first, then by text.
std::vector<std::uint32_t> kinds_by_lines(const tally& t) {
  std::vector<std::uint32_t> order(t.kinds.size());
  for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
  // Ties in lines are broken by the kind's text, so equal counts come out in the same order on
  // each run.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (t.kinds[a].lines != t.kinds[b].lines) return t.kinds[a].lines > t.kinds[b].lines;
    return kind_text(t, a) < kind_text(t, b);
  });
  return order;
}

// The errors the class hits most: each kind of compiler error with its lines, their share of the
// failed attempts, its students and exercises, and the time to fix of the episodes it opened.
section error_kinds_section(const tally& t) {
  section s{.id = "error-kinds", .title = "Compiler errors hit most"};
  // Without any error line the section is only a note on the page, off the screen.
  if (t.error_lines == 0) {
    s.note =
        "No compiler-error line in these logs: orvik writes one before the entry of each failed build, with the "
        "first error the compiler printed, when compiler-error logging is on.";
    s.on_screen = false;
    return s;
  }
  s.note =
      "Each failed build's first compiler error, by kind: its message with every name in quotes that is no reserved "
      "word of Ada written _ and every number outside quotes written N. Share: of all failed attempts. Time to fix: "
      "of the episodes a failed build of that kind opened (from it to the next success of the student on the "
      "exercise).";
  char title[160];
  std::snprintf(title, sizeof title, "Errors: %lld compiler-error line%s of %lld failed attempt%s, %zu kind%s",
                t.error_lines, t.error_lines == 1 ? "" : "s", t.total.failures, t.total.failures == 1 ? "" : "s",
                t.kinds.size(), t.kinds.size() == 1 ? "" : "s");
  s.screen_title = title;
  s.chart = chart_kind::rows;
  s.frame = {"chart-error-kinds",
             "Compiler-error lines by kind",
             "error lines",
             "kind",
             {"error lines"},
             {"#ad1457"},
             "",
             470};
  s.columns = {{"kind", ""},      {"error lines", ""},          {"of failed", ""},       {"students", ""},
               {"exercises", ""}, {"time to fix (median)", ""}, {"90th percentile", ""}, {"fixed", ""},
               {"example", ""}};
  // At least 1, so that no failures cannot divide by zero: 3 lines of 12 failed attempts give a
  // share of 25.
  const double failures = static_cast<double>(std::max<long long>(t.total.failures, 1));
  for (const std::uint32_t k : kinds_by_lines(t)) {
    const error_kind_stats& kind = t.kinds[k];
    const std::string_view text = kind_text(t, k);
    s.rows.push_back({text_cell(text), number_cell(kind.lines),
                      rate_cell(100.0 * static_cast<double>(kind.lines) / failures), number_cell(kind.students),
                      number_cell(kind.exercises), seconds_cell(kind.median_fix), seconds_cell(kind.p90_fix),
                      number_cell(kind.fixed), text_cell(kind.example)});
    // Bars stop at `k_page_error_kinds`, the same cap as the page's rows below, while `listed`
    // keeps every kind.
    if (s.bars.size() < k_page_error_kinds) s.bars.push_back({std::string(text), {static_cast<double>(kind.lines)}});
  }
  s.listed = s.rows.size();
  s.page_rows = std::min(s.rows.size(), k_page_error_kinds);
  s.screen_rows = std::min(s.rows.size(), k_screen_error_kinds);
  s.screen_floor = 2;
  s.screen_rank = 4;
  s.page_rest = "errors.csv";
  s.screen_rest = "errors.csv, the page";
  // Screen cells by index into each row: 1 lines, 2 share, 3 students, 5 median time to fix, and
  // the kind (0) last.
  s.screen = {
      {1, "lines", 0, 6}, {2, "share", 1, 8}, {3, "students", 1, 8}, {5, "fix (median)", 1, 12}, {0, "kind", 2, 0}};
  return s;
}

// The students who repeat an error most, by Becker's repeated error density.
section repeated_errors_section(const tally& t) {
  section s{.id = "repeated-errors", .title = "Repeated errors"};
  // Repeated errors need compiler-error lines; without them the section shows nowhere.
  s.on_page = s.on_screen = t.error_lines > 0;
  s.note =
      "A student's failed builds on one exercise, in time order, make strings of builds in a row whose first "
      "compiler errors have the same kind; a success, a refused attempt, a build without an error line or an error "
      "of another kind ends a string. A string of n builds has r = n - 1 repeats, and the student's repeated error "
      "density (Becker, 2016) adds up r * r / (r + 1) over them: it grows with repeats, faster with long strings of "
      "one error than with as many repeats of several. The students of highest density, with the kind they "
      "repeated most; students.csv has every student's.";
  s.screen_title = "Repeated errors: students by repeated error density (Becker), highest first";
  s.columns = {{"student", ""},
               {"group", ""},
               {"repeated error density", ""},
               {"error lines", ""},
               {"its repeats", ""},
               {"most repeated kind", ""},
               {"", ""}};
  std::vector<std::uint32_t> order;
  for (std::uint32_t i = 0; i < t.students.size(); ++i) {
    // Students with a density of 0 are never listed: with the note's formula, one string of 3
    // builds (r = 2) gives 4/3, while two strings of 2 (r = 1 each) give 1.
    if (t.students[i].repeated_error_density > 0) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const student_stats &x = t.students[a], &y = t.students[b];
    if (x.repeated_error_density != y.repeated_error_density)
      return x.repeated_error_density > y.repeated_error_density;
    // Equal densities fall back to login, uid, then the student's index, so the order is total and
    // the same each run.
    return std::tie(x.login, x.uid, a) < std::tie(y.login, y.uid, b);
  });
  for (const std::uint32_t i : order) {
    // At most `k_repeating_students` rows; `listed` below still counts every student with a
    // density above 0.
    if (s.rows.size() == k_repeating_students) break;
    const student_stats& st = t.students[i];
    const std::string who = st.login + (st.uid.empty() ? "" : " (" + st.uid + ")");
    const std::string_view kind = kind_text(t, st.most_repeated_kind);
    s.rows.push_back({text_cell(who), text_cell(st.group), density_cell(st.repeated_error_density),
                      number_cell(st.errors), number_cell(st.most_repeats), text_cell(kind),
                      text_cell(who + ", " + st.group + ": " + std::string(kind))});
  }
  s.listed = order.size();
  s.page_rows = s.screen_rows = s.rows.size();
  s.screen_floor = 2;
  s.screen_rank = 2;
  s.page_rest = s.screen_rest = "students.csv";
  s.screen = {{2, "density", 0, 8}, {3, "errors", 1, 7}, {6, "login (uid), group: most repeated kind", 2, 0}};
  if (order.empty()) {
    s.note += " Nobody repeated an error.";
    s.on_screen = false;
  }
  return s;
}

section libraries_section(const tally& t) {
  // Only a chart: no columns and no rows, so there is no table and no CSV for this section.
  section s{.id = "libraries", .title = "Libraries used", .on_screen = false, .chart = chart_kind::rows};
  s.frame = {"chart-libraries",
             "Course libraries named by builds",
             "builds naming the library",
             "library",
             {"builds"},
             {"#1565c0"},
             ""};
  for (const auto& [name, builds] : libraries_by_use(t)) {
    // Bars stop at `k_page_rows`, in the order `libraries_by_use` returns.
    if (s.bars.size() == k_page_rows) break;
    s.bars.push_back({name, {static_cast<double>(builds)}});
  }
  return s;
}

// What a stuck student's last attempt broke: "regle N", the kind of the compiler's first error, or
// the build's status.
std::string last_attempt_text(const tally& t, const pair_stats& pair) {
  // A rule is preferred over a compiler error, which is preferred over the status.
  if (pair.latest_rule > 0) return "regle " + std::to_string(pair.latest_rule);
  // `latest_kind` holds the kind's index plus one, so that 0 can mean no kind; hence the 1 taken
  // away.
  if (pair.latest_kind > 0) return std::string(kind_text(t, pair.latest_kind - 1));
  // The status is read with its stored length, not up to a terminating null.
  return std::string(pair.latest_status.data(), pair.latest_status_length);
}

// The attempts of the last minutes before now, and the kinds of error they hit.
section now_section(const tally& t) {
  section s{.id = "now", .title = "Now"};
  const std::string now = t.has_now ? stamp_string(t.now_stamp) : std::string();
  // Without any timed attempt there is no now to count back from, so only the note and the screen
  // title are set.
  if (!t.has_now) {
    s.note = "No timed attempt: no now to count the last minutes from.";
    s.screen_title = "Now: no timed attempt";
    return s;
  }
  const window_figures f = figures_of_window(t);
  const outcome_counts& c = f.counts;
  char text[256];
  std::snprintf(text, sizeof text,
                "The attempts of the last %lld minutes before now (%s), by outcome, and the students who made them.",
                t.stuck.window, now.c_str());
  s.note = text;
  // One line of the summary, with the kinds of error that fit in it.
  // Now itself is on the line of the students stuck, right under it.
  std::snprintf(text, sizeof text, "Now, last %lld min: %lld attempt%s, %lld OK, %lld failed, %lld refused",
                t.stuck.window, c.attempts(), c.attempts() == 1 ? "" : "s", c.successes, c.failures, c.refused);
  s.screen_title = text;
  // Unknown outcomes are named on the screen line only when there are some.
  if (c.unknown > 0) s.screen_title += ", " + std::to_string(c.unknown) + " unknown";
  s.screen_title += ", " + std::to_string(f.students) + (f.students == 1 ? " student" : " students");
  // Kinds are added while the line stays within `k_screen_width`; the first that does not fit ends
  // the loop, so a shorter kind after it is never tried.
  for (std::size_t i = 0; i < f.kinds.size(); ++i) {
    const std::string kind = (i == 0 ? "; errors: " : ", ") + std::to_string(f.kinds[i].second) + " " +
                             std::string(kind_text(t, f.kinds[i].first));
    if (s.screen_title.size() + kind.size() > k_screen_width) break;
    s.screen_title += kind;
  }
  s.columns = {{"attempts", ""}, {"OK", ""}, {"failed", ""}, {"refused", ""}, {"unknown", ""}, {"students", ""}};
  s.rows.push_back({number_cell(c.attempts()), number_cell(c.successes), number_cell(c.failures),
                    number_cell(c.refused), number_cell(c.unknown), number_cell(f.students)});
  // The single row is for the page only: a screen limit of 0.
  bound_rows(s, s.rows.size(), 0);
  return s;
}

// The kinds of the compiler's first errors of the last minutes' failed builds, on the page.
section now_errors_section(const tally& t) {
  // `compute_sections` adds this section only when there is a now and the window has kinds of
  // error.
  section s{.id = "now-errors", .title = "Compiler errors of these minutes", .on_screen = false, .nested = true};
  const window_figures f = figures_of_window(t);
  s.columns = {{"kind", ""}, {"failed builds", ""}};
  for (const auto& [kind, attempts] : f.kinds) s.rows.push_back({text_cell(kind_text(t, kind)), number_cell(attempts)});
  bound_rows(s, s.rows.size(), k_screen_error_kinds);
  return s;
}

section stuck_section(const tally& t, const std::vector<stuck_student>& stuck_list) {
  char rule[256];
  std::snprintf(rule, sizeof rule,
                "%lld or more attempts in a row failed or refused on one exercise, the last within %lld minutes of now",
                t.stuck.attempts, t.stuck.window);
  char after[96] = "";
  // Left empty when no minimum was asked, so the text below reads on without it.
  if (t.stuck.after > 0)
    std::snprintf(after, sizeof after, ", the first at least %lld minutes before now", t.stuck.after);
  section s{.id = "stuck", .title = "Students stuck"};
  s.note = std::string(rule) + after +
           " (now: " + (t.has_now ? stamp_string(t.now_stamp) : std::string("no timed attempt")) +
           "; unknown outcomes are skipped; stray exercises never count).";
  // On the screen, in at most 100 columns.
  const std::string now = t.has_now ? stamp_string(t.now_stamp) : std::string();
  char screen_title[256];
  std::snprintf(screen_title, sizeof screen_title,
                "Stuck: %lld+ failed or refused in a row, last within %lld min of %s", t.stuck.attempts, t.stuck.window,
                now.empty() ? "now" : now.c_str());
  s.screen_title = screen_title;
  if (t.stuck.after > 0) s.screen_title += ", for " + std::to_string(t.stuck.after) + "+ min";
  // The lab machine on the page only when entries came through syslog: a plain log names none.
  s.columns = {{"login", "login"},       {"uid", ""},
               {"group", "group"},       {has_hosts(t) ? "lab machine" : "", "host"},
               {"exercise", "exercise"}, {"since", "since"},
               {"minutes", "minutes"},   {"attempts", "attempts"},
               {"last", "last"},         {"", ""}};
  for (const stuck_student& stuck : stuck_list) {
    const pair_stats& pair = t.pairs[stuck.pair];
    const student_stats& st = t.students[pair.student];
    const std::string& exercise = t.exercises[pair.exercise].name;
    // `latest_host` is an index into `t.hosts`, so the stuck row names the machine of the last
    // attempt.
    const std::string& host = t.hosts[pair.latest_host].name;
    const std::string last = last_attempt_text(t, pair);
    std::string who =
        st.login + (st.uid.empty() ? "" : " (" + st.uid + ")") + ", " + st.group + ", " + exercise + ": " + last;
    if (!host.empty()) who += ", " + host;
    s.rows.push_back({text_cell(st.login),
                      {cell_kind::number, st.uid},
                      text_cell(st.group),
                      text_cell(host),
                      text_cell(exercise),
                      text_cell(stamp_before(pair.latest_stamp, pair.walk.run_last - pair.walk.run_first)),
                      number_cell(stuck.minutes),
                      number_cell(pair.walk.run),
                      text_cell(last),
                      text_cell(who)});
  }
  // Both caps apply to the stuck list's own length, one row per stuck entry.
  bound_rows(s, stuck_list.size(), k_screen_stuck_rows);
  s.screen_floor = 3;
  s.screen_rank = 5;
  s.page_rest = "stuck.csv";
  s.screen_rest = "stuck.csv, the page";
  s.screen = {{7, "attempts", 0, 8}, {6, "minutes", 1, 7}, {9, "login (uid), group, exercise: last, machine", 2, 0}};
  // With nobody stuck the screen columns are dropped and "nobody" goes on its own indented line
  // under the title.
  if (stuck_list.empty()) {
    s.note += " None.";
    s.screen.clear();
    s.screen_title += "\n       nobody";
  }
  return s;
}

// progress.csv, one row per student and exercise, and the page's table of the students by the
// course's exercises.
section progress_section(const tally& t, bool csv_rows) {
  section s{.id = "progress",
            .title = "Progress: each student on each exercise",
            .on_screen = false,
            .chart = chart_kind::progress};
  s.note =
      "A row per student, a column per exercise of the course in the order of their first attempt: reached OK, tried "
      "without reaching OK, or not tried; the cell's title has the attempts.";
  s.columns = {{"", "login"},  {"", "group"},   {"", "exercise"}, {"", "reached_ok"}, {"", "attempts"},
               {"", "failed"}, {"", "refused"}, {"", "first"},    {"", "last"}};
  std::vector<std::uint32_t> students(t.students.size());
  for (std::uint32_t i = 0; i < students.size(); ++i) students[i] = i;
  // Sorted by login, then uid, then index, so students come out in the same order each run.
  std::sort(students.begin(), students.end(), [&](std::uint32_t a, std::uint32_t b) {
    const student_stats &x = t.students[a], &y = t.students[b];
    return std::tie(x.login, x.uid, a) < std::tie(y.login, y.uid, b);
  });
  const std::vector<std::uint32_t> exercise_order = exercises_by_first_attempt(t);
  std::vector<std::uint32_t> exercise_rank(t.exercises.size());
  // Each exercise's position in the order of first attempts, used to sort every student's pairs by
  // it.
  for (std::uint32_t r = 0; r < exercise_order.size(); ++r) exercise_rank[exercise_order[r]] = r;
  // The pairs of each student, in the exercises' order.
  std::vector<std::vector<std::uint32_t>> pairs_of(t.students.size());
  // Pairs are grouped by student in tally order here, and sorted by exercise rank only once their
  // student comes up below.
  for (std::uint32_t p = 0; p < t.pairs.size(); ++p) pairs_of[t.pairs[p].student].push_back(p);
  // The page's columns: the course's exercises, at most `k_progress_exercises`.
  std::vector<std::uint32_t> column_of(t.exercises.size(), UINT32_MAX);
  progress_grid& grid = s.progress;
  for (const std::uint32_t x : exercise_order) {
    if (t.exercises[x].stray) continue;
    // The course's exercises past the cap are counted so the page can say how many were left out.
    if (grid.exercises.size() == k_progress_exercises) {
      ++grid.more_exercises;
      continue;
    }
    column_of[x] = static_cast<std::uint32_t>(grid.exercises.size());
    grid.exercises.push_back(t.exercises[x].name);
  }
  for (const std::uint32_t student : students) {
    const student_stats& st = t.students[student];
    std::vector<std::uint32_t>& pairs = pairs_of[student];
    std::sort(pairs.begin(), pairs.end(), [&](std::uint32_t a, std::uint32_t b) {
      return exercise_rank[t.pairs[a].exercise] < exercise_rank[t.pairs[b].exercise];
    });
    // Students past `k_progress_students` still give CSV rows, but no page row.
    const bool on_page = grid.students.size() < k_progress_students;
    if (on_page) {
      grid.students.push_back(st.login + (st.uid.empty() ? "" : " (" + st.uid + ")"));
      // One default cell per page column; a cell stays at its default when the student has no pair
      // on that exercise.
      grid.cells.emplace_back(grid.exercises.size());
    } else {
      ++grid.more_students;
    }
    for (const std::uint32_t p : pairs) {
      const pair_stats& pair = t.pairs[p];
      const outcome_counts& c = pair.counts;
      // CSV rows are built only when `compute_sections` was asked for them, which it is when CSV
      // files are written.
      if (csv_rows)
        s.rows.push_back({text_cell(st.login), text_cell(st.group), text_cell(t.exercises[pair.exercise].name),
                          number_cell(c.successes > 0 ? 1 : 0), number_cell(c.attempts()), number_cell(c.failures),
                          number_cell(c.refused), text_cell(stamp_string(pair.first_stamp)),
                          text_cell(stamp_string(pair.last_stamp))});
      const std::uint32_t column = column_of[pair.exercise];
      if (!on_page || column == UINT32_MAX) continue;
      // A single successful attempt is enough for reached OK, whatever failed before or after.
      grid.cells.back()[column] = {c.successes > 0 ? progress_state::reached_ok : progress_state::tried, c.attempts(),
                                   c.failures, c.refused};
    }
  }
  return s;
}

// students.csv: every student, with the longest current run of failed or refused attempts on one
// exercise, and the exercise the student is stuck on.
section students_section(const tally& t, const std::vector<stuck_student>& stuck_list) {
  // CSV-only: shown on neither the page nor the screen.
  section s{.id = "students", .on_page = false, .on_screen = false};
  // The `more` columns and the two extra ones after the attempts must match, one for one, the
  // cells pushed in the loop below.
  s.columns = counts_columns({"", "login"}, {{"", "uid"},
                                             {"", "group"},
                                             {"", "exercises"},
                                             {"", "failures_in_a_row"},
                                             {"", "stuck_exercise"},
                                             {"", "first_date"},
                                             {"", "last_date"},
                                             {"", "faults"}});
  s.columns.insert(s.columns.end(), {{"", "errors"}, {"", "repeated_error_density"}});
  std::vector<long long> longest_run(t.students.size(), 0);
  // Each student's figure is the largest `walk.run` over all their pairs, whatever exercise it is
  // on.
  for (const pair_stats& pair : t.pairs) longest_run[pair.student] = std::max(longest_run[pair.student], pair.walk.run);
  // The stuck list is longest run first: a student's first entry there is the exercise named.
  std::vector<const std::string*> stuck_on(t.students.size(), nullptr);
  for (const stuck_student& stuck : stuck_list) {
    const pair_stats& pair = t.pairs[stuck.pair];
    // Only the first entry of a student is kept, so a student stuck on several exercises is named
    // with one of them.
    if (stuck_on[pair.student] == nullptr) stuck_on[pair.student] = &t.exercises[pair.exercise].name;
  }
  for (std::size_t i = 0; i < t.students.size(); ++i) {
    const student_stats& st = t.students[i];
    std::vector<cell>& row = s.rows.emplace_back(std::vector<cell>{text_cell(st.login)});
    append_counts(row, st.counts);
    // The uid is kept as logged, as text in a number cell, so no conversion can change or drop it.
    row.push_back({cell_kind::number, st.uid});
    row.push_back(text_cell(st.group));
    row.push_back(number_cell(st.exercises));
    row.push_back(number_cell(longest_run[i]));
    row.push_back(text_cell(stuck_on[i] != nullptr ? std::string_view(*stuck_on[i]) : ""));
    // A negative day, for a student with no dated entry, shows as an empty cell.
    row.push_back(day_cell(st.first_day));
    row.push_back(day_cell(st.last_day));
    row.push_back(number_cell(st.counts.refused));
    append_attempts(row, st.counts);
    row.push_back(number_cell(st.errors));
    row.push_back(density_cell(st.repeated_error_density));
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
  // A stable sort, so several conflicts of one login and uid keep the order `identity_conflicts`
  // gave them.
  std::stable_sort(conflicts.begin(), conflicts.end(), [&](const identity_conflict& a, const identity_conflict& b) {
    const student_stats &x = t.students[a.student], &y = t.students[b.student];
    return std::tie(x.login, x.uid) < std::tie(y.login, y.uid);
  });
  for (const identity_conflict& c : conflicts) {
    const student_stats& st = t.students[c.student];
    s.rows.push_back({text_cell(st.login),
                      {cell_kind::number, st.uid},
                      number_cell(st.counts.attempts()),
                      text_cell(st.first_stamp),
                      text_cell(st.last_stamp),
                      text_cell(st.login + " (" + st.uid + ")")});
  }
  bound_rows(s, s.rows.size(), 0);
  s.page_rest = "identities.csv";
  s.screen_rest = "identities.csv, the page";
  // The summary tells only of a mismatch; the page says there is none.
  if (s.rows.empty()) {
    s.on_screen = false;
    s.note += " None in these logs.";
    return s;
  }
  // One line on the screen: the page and identities.csv have the list.
  s.screen_title =
      plural_line("Identities: %lld pair%s where a login has several uids or a uid several logins (the page)",
                  static_cast<long long>(s.rows.size()));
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
    // With a date or group filter the refusals are not counted, so their row shows a text instead
    // of a number.
    const bool counted = kind != usage_log::skip_kind::refusal || t.refusals_counted;
    s.rows.push_back({text_cell(usage_log::skip_label(kind)), counted
                                                                  ? number_cell(t.skipped[static_cast<std::size_t>(k)])
                                                                  : text_cell(k_refusals_not_counted)});
  }
  // Last comes the count of entries the filters dropped, which is no skipped piece of a line.
  s.rows.push_back({text_cell("left out by --since, --until or --group"), number_cell(t.left_out)});
  s.page_rows = s.screen_rows = s.rows.size();
  return s;
}

}  // namespace

report_model compute_sections(const tally& t, bool csv_rows) {
  report_model m;
  long long strays = 0;
  // Stray exercises are counted apart, so the head's exercise count covers only the course's.
  for (const exercise_stats& x : t.exercises) strays += x.stray ? 1 : 0;
  m.head = {period_text(t),
            t.total,
            static_cast<long long>(t.days.size()),
            t.undated,
            static_cast<long long>(t.students.size()),
            static_cast<long long>(t.groups.size()),
            static_cast<long long>(t.exercises.size()) - strays,
            strays,
            t.has_now ? stamp_string(t.now_stamp) : std::string()};
  // Worked out once and given to both the stuck and the students sections, so the two agree.
  const std::vector<stuck_student> stuck_list = stuck_students(t);
  std::vector<section>& list = m.sections;
  // What happens now and who needs help come first.
  list.push_back(now_section(t));
  // The window's figures are worked out here only to decide whether the errors of these minutes
  // get a section of their own.
  if (t.has_now && !figures_of_window(t).kinds.empty()) list.push_back(now_errors_section(t));
  list.push_back(stuck_section(t, stuck_list));
  list.push_back(days_section(t));
  list.push_back(hours_section(t));
  list.push_back(groups_section(t));
  list.push_back(hosts_section(t));
  list.push_back(exercises_section(t));
  list.push_back(stray_section(t));
  list.push_back(progress_section(t, csv_rows));
  list.push_back(time_to_fix_section(t));
  list.push_back(rules_section(t));
  // The exercise-rules table is added only when some attempt was refused.
  if (t.total.refused > 0) list.push_back(exercise_rules_section(t));
  list.push_back(error_kinds_section(t));
  list.push_back(repeated_errors_section(t));
  list.push_back(libraries_section(t));
  list.push_back(identities_section(t));
  list.push_back(students_section(t, stuck_list));
  list.push_back(skipped_section(t));
  return m;
}

// Text and number cells are shown as stored; rates, seconds and days are formatted from `value`
// only now.
std::string display_text(const cell& c) {
  switch (c.kind) {
    case cell_kind::text:
    case cell_kind::number: return c.text;
    case cell_kind::rate: return rate_text(c.value);
    case cell_kind::seconds: return duration_text(static_cast<long long>(c.value));
    // A negative day stands for no date and shows as an empty text.
    case cell_kind::day: return c.value < 0 ? "" : day_text(static_cast<long long>(c.value));
  }
  // Reached only for a kind outside those listed, which then shows whatever text the cell holds.
  return c.text;
}

// A section gets a CSV file when at least one of its columns has a CSV name.
bool has_csv(const section& s) {
  return std::any_of(s.columns.begin(), s.columns.end(), [](const column& c) { return !c.csv.empty(); });
}

}  // namespace report
