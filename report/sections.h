#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/svg_chart.h"
#include "report/tally.h"

namespace report {

// How many rows of a list (groups, lab machines, exercises, students, identities) the page and the
// summary show at most, the largest first; the CSV files have them all. The summary fits in 40
// lines of 100 columns, so it shows fewer lab machines (the stuck students name theirs), and when
// every list is full it shows fewer rows of each (see `section::screen_floor`).
inline constexpr std::size_t k_screen_width = 100, k_screen_lines = 40;
inline constexpr std::size_t k_page_rows = 30, k_screen_rows = 5, k_screen_stuck_rows = 5, k_screen_host_rows = 3;

// The kinds of compiler error the page charts and lists, and the summary; the students of highest
// repeated error density both list.
inline constexpr std::size_t k_page_error_kinds = 15, k_screen_error_kinds = 10, k_repeating_students = 10;

// The student-by-exercise table on the page holds at most this many students and exercises.
inline constexpr std::size_t k_progress_students = 500, k_progress_exercises = 40;

// What a cell holds, so that each output can spell it its own way: a rate is "78.9 %" on the
// screen and the page but "78.9" in a CSV file, a time "12 min 05 s" or 725.
enum class cell_kind : std::uint8_t { text, number, rate, seconds, day };

// One value of a section's row.
struct cell {
  cell_kind kind = cell_kind::number;
  std::string text;   // a text from the log, or a number as written
  double value = -1;  // a rate in percent, seconds or a day YYYYMMDD; below 0 when there is none
};

// A column of a section's table, with its heading in the outputs that show it.
struct column {
  std::string_view page;  // empty when the page leaves the column out
  std::string_view csv;   // empty when the CSV file leaves it out
};

// A column as the screen summary shows it, in the summary's order.
struct screen_column {
  std::size_t column = 0;  // in the section's `columns`
  std::string_view heading;
  int gap = 1;  // blanks before the column
  // Right-aligned in at least `width` characters, left-aligned in at least -`width`, or 0 for
  // the last column, as long as it is.
  int width = 0;
};

// The chart drawn above a section's table on the page.
enum class chart_kind : std::uint8_t { none, columns, rows, heat_map, progress };

// The counts of a heat map, by row and column.
struct heat_grid {
  std::vector<std::string> rows, columns;
  std::vector<std::vector<long long>> counts;
};

// What a student reached on an exercise.
enum class progress_state : std::uint8_t { untried, tried, reached_ok };

struct progress_cell {
  progress_state state = progress_state::untried;
  long long attempts = 0, failed = 0, refused = 0;
};

// The students by the course's exercises, as the page draws them; rows and columns beyond the
// page's room are counted, not kept.
struct progress_grid {
  std::vector<std::string> students, exercises;
  std::vector<std::vector<progress_cell>> cells;  // [student][exercise]
  std::size_t more_students = 0, more_exercises = 0;
};

// One part of the report: what it counts, its table and its chart; each output picks from it.
struct section {
  std::string_view id{};       // the page's table id, "chart-" `id` its chart's, `id`.csv its CSV file
  std::string title{};         // the page's heading
  std::string note{};          // what is counted, under the page's heading; may be empty
  std::string screen_title{};  // the summary's line above the column headings; may be empty
  bool on_page = true, on_screen = true;
  // On the page, a part of the section before it: its title as a caption, in the same box.
  bool nested = false;
  // On the screen, the rows run together on one line after the title, each "count label".
  bool screen_one_line = false;
  std::vector<column> columns{};
  std::vector<std::vector<cell>> rows{};       // every row, in order: the CSV file has them all
  std::size_t page_rows = 0, screen_rows = 0;  // how many of `rows` the page and the summary show
  // How many rows the list has, of which the page and the summary show the first and say "and N
  // more": may be more than `rows` holds when no CSV file has them.
  std::size_t listed = 0;
  std::string_view page_rest{};  // where the page's rows left out can be read ("groups.csv")
  std::vector<screen_column> screen{};
  // Where the rows the summary leaves out can be read, said after them ("hosts.csv, the page").
  std::string_view screen_rest{};
  // When the lists do not all fit the summary's lines, it shows fewer rows of them, down to
  // `screen_floor` (then to one, then none): of the list that shows most rows above its floor
  // first, of the lowest `screen_rank` among those that show as many.
  std::size_t screen_floor = 1;
  int screen_rank = 0;
  chart_kind chart = chart_kind::none;
  chart_frame frame{};
  std::vector<bar> bars{};  // of a column or row chart
  double scale_end = 0;     // of a row chart: 100 for percentages, 0 for the largest value
  heat_grid grid{};
  progress_grid progress{};
};

// The figures before the sections: the period and the totals.
struct headline {
  std::string period;  // "2024-03-04 to 2024-06-28", or "no dated entry"
  outcome_counts total;
  long long days = 0, undated = 0, students = 0, groups = 0, exercises = 0, stray_exercises = 0;
  std::string now;  // the stamp of the time the stuck students are judged at, or empty
};

// What the page and the summary say they show, besides the period found.
struct report_about {
  std::string files;        // the logs read, as named: "usage.log, standard input"
  std::string asked;        // the period --since and --until ask for, or "all"
  std::string groups;       // the groups --group keeps, as given, or "all"
  bool anonymised = false;  // --anonymise was given
  std::string made;         // local time "YYYY-MM-DD hh:mm"
  // While a log is followed: the local time its last line was read, whether it has not grown for
  // `k_quiet_minutes`, and the page's refresh in seconds; empty and 0 otherwise.
  std::string last_read;
  bool quiet = false;
  long long refresh = 0;
};

// How long a followed log may stay still before the outputs say so.
inline constexpr long long k_quiet_minutes = 10;

// Everything the three outputs show, computed once from the tally.
struct report_model {
  report_about about;
  headline head;
  std::vector<section> sections;  // in the page's order
};

// The report of `t`, after `finish_tally`. Without `csv_rows`, the rows that only a CSV file shows
// (one per student and exercise) are left out: no CSV file is written.
report_model compute_sections(const tally& t, bool csv_rows = true);

// `c` as people read it on the screen and the page, before escaping: a rate "78.9 %", a time
// "12 min 05 s", a day "2024-03-07" ("-" or empty when there is none).
std::string display_text(const cell& c);

// Whether `s` has a CSV file: one of its columns has a CSV heading.
bool has_csv(const section& s);

}  // namespace report
