/*
 * Runs log lines through the reporting pipeline, then checks the report model and its three
 * outputs: the text summary, the HTML page and one CSV file per section. Lines use the log's
 * '#'-separated record format, sometimes behind a syslog-style header that names a lab machine.
 * The helpers build, attempts and long_lists generate these lines. model_of tallies them, finishes
 * the tally and computes the sections, and find_section picks a section by id. The tests compare
 * section flags, rows, rankings, caps and chart bars with what render_summary, render_html and
 * write_section_csvs produce.
 */
#include "report/sections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "log_reading.h"
#include "report/csv_output.h"
#include "report/html_page.h"
#include "report/summary.h"
#include "test_files.h"

namespace {

// The model of the entries of `lines`, each a whole log line.
report::report_model model_of(const std::vector<std::string>& lines) {
  // Lines go into a fresh tally. finish_tally runs once all lines are in and before
  // compute_sections, the same order the test that fills a tally by hand keeps.
  report::tally t;
  test_support::tally_log(t, lines);
  report::finish_tally(t);
  return report::compute_sections(t);
}

// Makes one compile record: sequence number, fixed timestamp, group C, login, uid 1000, then the
// exercise path and the outcome. "  *OK*" is a success, "  *ERREUR* 1" a failed build and "" an
// unknown outcome.
std::string build(const std::string& login, const std::string& exercise, const std::string& outcome,
                  const std::string& host = "") {
  const std::string line = "1#2024-03-07--09:05:00#C#" + login + "#1000# compile /home/" + login + "/" + exercise +
                           " (9 bytes) ecran .. " + outcome;
  // A host wraps the record in a syslog-style line, which the summary counts under that lab
  // machine. Without a host the line stays plain and is listed as (plain log).
  return host.empty() ? line : "Mar  7 09:05:01 " + host + " orvik[3]: " + line;
}

// Linear search by id that returns null when no section has that id.
const report::section* find_section(const report::report_model& m, std::string_view id) {
  for (const report::section& s : m.sections) {
    if (s.id == id) return &s;
  }
  return nullptr;
}

// For each log, checks that every section's flags agree with the outputs. on_page must match the
// page's heading and table, on_screen the summary title, and the columns' CSV names the file
// written.
TEST(Sections, EveryOutputShowsTheSectionsItIsGiven) {
  const std::string failed = "  *ERREUR* 1";
  const struct {
    std::string label;
    std::vector<std::string> lines;
  } cases[] = {
      {"a plain log without fault lines", {build("ann", "td1/a.adb", failed), build("bob", "td1/a.adb", "  *OK*")}},
      {"lab machines and fault lines",
       {build("ann", "td1/a.adb", failed, "pc1"), build("bob", "td2/b.adb", "", "pc2"),
        "2##C#ann#1000# regle 3 /home/ann/td1/a.adb (9 bytes) 4:1"}},
      {"an empty log", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const report::report_model m = model_of(c.lines);
    const std::string summary = report::render_summary(m);
    const std::string page = report::render_html(m);
    // A fresh directory per case, so no CSV from an earlier case can satisfy or break the
    // existence check below.
    const test_support::temp_dir dir;
    // The write must succeed, which is reported as an empty string.
    ASSERT_EQ(report::write_section_csvs(m, dir.path), "");
    for (const report::section& s : m.sections) {
      SCOPED_TRACE(std::string(s.id));
      // Nested sections are titled by a paragraph ending in a colon, the others by an h2.
      const std::string heading = s.nested ? "<p>" + s.title + ":</p>" : "<h2>" + s.title + "</h2>";
      EXPECT_EQ(page.find(heading) != std::string::npos, s.on_page);
      // A section gets a table only when at least one column has a page label, so an on-page
      // section may show a heading alone.
      const bool page_table =
          std::any_of(s.columns.begin(), s.columns.end(), [](const report::column& col) { return !col.page.empty(); });
      EXPECT_EQ(page.find("<table id=\"" + std::string(s.id) + "\">") != std::string::npos, s.on_page && page_table);
      if (!s.screen_title.empty()) {
        // The newline before the title forces it to start a line of the summary.
        EXPECT_EQ(summary.find("\n" + s.screen_title) != std::string::npos, s.on_screen);
      }
      // The expected header is the non-empty CSV names in column order, joined by commas, so a
      // column kept out of the CSV leaves no empty field.
      std::string header;
      for (const report::column& col : s.columns) {
        if (!col.csv.empty()) header += (header.empty() ? "" : ",") + std::string(col.csv);
      }
      const std::string path = dir.path + "/" + std::string(s.id) + ".csv";
      // A section with no CSV column writes no file at all.
      EXPECT_EQ(std::filesystem::exists(path), !header.empty());
      if (header.empty()) continue;
      const std::string csv = test_support::read_file(path);
      // The header is the first line, ended by CRLF.
      EXPECT_EQ(csv.substr(0, csv.find("\r\n")), header);
      // One newline per line: the header plus one per row, so 2 rows give 3. No cell may therefore
      // carry a newline of its own.
      EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + std::ssize(s.rows));
    }
  }
}

// `login`'s attempts at `exercise`, one a minute: 'S' a success, 'F' a failed build, 'U' one of
// unknown outcome, '1' to '7' a fault line of that rule.
std::vector<std::string> attempts(const std::string& login, const std::string& exercise, const std::string& kinds) {
  std::vector<std::string> lines;
  // The counter is static, so the first field grows by 60 across every call in the test program
  // and keeps each line distinct. The first line ever made gets 600000060, the next 600000120. The
  // date field stays the same.
  static int minute = 0;
  for (const char kind : kinds) {
    const std::string record =
        std::to_string(600000000 + 60 * ++minute) + "#2026-11-02--10:00:00#C#" + login + "#1000#";
    const std::string path = " /home/" + login + "/" + exercise + " (9 bytes) ";
    // Digits 1 to 7 make a regle fault line at 3:1. Any other kind makes a compile line whose
    // outcome is empty unless the kind is S or F.
    lines.push_back(kind >= '1' && kind <= '7' ? record + " regle " + kind + path + "3:1"
                                               : record + " compile" + path + " .. " +
                                                     (kind == 'S'   ? "  *OK*"
                                                      : kind == 'F' ? "  *ERREUR* 1"
                                                                    : ""));
  }
  return lines;
}

// Fault lines count as refused attempts that are not OK. td2/b.adb thus has 6 attempts (3 OK, 2
// failed, 1 refused), which gives 50 %.
TEST(Sections, ExercisesRankedByShareNotOkWithStraysFoldedApart) {
  std::vector<std::string> lines;
  for (const auto& [login, exercise, kinds] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"ann", "td1/a.adb", "FS"},
           {"bob", "td1/a.adb", "S"},
           {"cy", "td1/a.adb", "S"},
           {"dan", "td1/a.adb", "S"},  // 1 of 5 not OK: 20 %
           {"ann", "td2/b.adb", "2S"},
           {"bob", "td2/b.adb", "FFS"},
           {"cy", "td2/b.adb", "S"},  // 50 %
           {"ann", "td3/c.adb", "SS"},
           {"bob", "td3/c.adb", "S"},
           {"cy", "td3/c.adb", "S"},  // 0 %
           {"ann", "td4/d.adb", "FSSSSSSSFS"},
           {"bob", "td4/d.adb", "SFSSSSSSSF"},
           {"cy", "td4/d.adb", "SSSSFFSSSS"},
           // 20 % too, but more attempts
           {"eve", "ada/jeu.adb", "FF"},   // one student, two tries: a stray
           {"frank", "td9/x.adb", "FFU"},  // one student of six, three tries: the course's, and all failed
       }) {
    for (std::string& line : attempts(login, exercise, kinds)) lines.push_back(std::move(line));
  }
  const report::report_model m = model_of(lines);
  const report::section* s = find_section(m, "exercises");
  ASSERT_NE(s, nullptr);
  std::string ranked;
  // The stray column is found by its CSV name. ASSERT_LT fails if find_if reached the end, whose
  // index equals the column count.
  const auto stray = static_cast<std::size_t>(
      std::find_if(s->columns.begin(), s->columns.end(), [](const report::column& c) { return c.csv == "stray"; }) -
      s->columns.begin());
  ASSERT_LT(stray, s->columns.size());
  for (const std::vector<report::cell>& row : s->rows) {
    // exercise, success, students, reached OK, median attempts to the first OK, stray
    ranked += row[0].text + " " + report::display_text(row[7]) + " " + row[8].text + " " + row[9].text + " " +
              row[10].text + " " + row[stray].text + "; ";
  }
  // Ranked from least successful up. td4/d.adb comes before td1/a.adb at the same 80 % because it
  // has 30 attempts to 5. The median attempts to the first OK for td2/b.adb is 2, from ann 2, bob
  // 3 and cy 1, and '-' means nobody reached OK. The stray exercise comes last, outside the
  // ranking.
  EXPECT_EQ(ranked,
            "td9/x.adb 0.0 % 1 0 - 0; td2/b.adb 50.0 % 3 3 2 0; td4/d.adb 80.0 % 3 3 1 0; "
            "td1/a.adb 80.0 % 4 4 1 0; td3/c.adb 100.0 % 3 3 1 0; ada/jeu.adb 0.0 % 1 0 - 1; ");
  EXPECT_EQ(s->listed, 5u);  // the stray one is not ranked
  // The stray exercise is left out of the summary list and the chart too.
  EXPECT_EQ(s->screen_rows, 5u);
  EXPECT_EQ(s->bars.size(), 5u);
  const report::section* other = find_section(m, "stray");
  ASSERT_NE(other, nullptr);
  // The stray section opens with a fold row that sums the strays, here one exercise with 2
  // attempts, followed by one row per stray exercise.
  ASSERT_EQ(other->rows.size(), 2u);
  EXPECT_EQ(other->rows[0][0].text, "other (1 exercise)");
  EXPECT_EQ(other->rows[0][1].text, "2");
  EXPECT_EQ(other->rows[1][0].text, "ada/jeu.adb");
  EXPECT_NE(report::render_summary(m).find("\nOther: 1 stray exercise, 2 attempts, not ranked"), std::string::npos);
  // The head counts ranked and stray exercises apart. Its 50 attempts are 5 + 6 + 4 + 30 + 2 + 3
  // over all six exercises, the stray included.
  EXPECT_EQ(m.head.exercises, 5);
  EXPECT_EQ(m.head.stray_exercises, 1);
  EXPECT_EQ(m.head.total.attempts(), 50);
  EXPECT_EQ(m.head.total.refused, 1);
}

// Rows are ordered by login, then by each exercise's first attempt in the log. cy's lines come
// first yet cy's rows come last, and ada/jeu.adb, first tried last, ends cy's rows.
TEST(Sections, ProgressOfEachStudentOnEachExercise) {
  std::vector<std::string> lines;
  for (const auto& [login, exercise, kinds] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"cy", "td1/a.adb", "FS"},
           {"bob", "td1/a.adb", "S"},
           {"ann", "td1/a.adb", "1F"},
           {"bob", "td2/b.adb", "FS"},
           {"cy", "td2/b.adb", "S"},
           {"ann", "td2/b.adb", "S"},
           {"cy", "ada/jeu.adb", "F"},  // a stray: a row in progress.csv, no column on the page
       }) {
    for (std::string& line : attempts(login, exercise, kinds)) lines.push_back(std::move(line));
  }
  const report::report_model m = model_of(lines);
  const report::section* s = find_section(m, "progress");
  ASSERT_NE(s, nullptr);
  std::string rows;
  for (const std::vector<report::cell>& row : s->rows) {
    // The first seven cells are login, group, exercise, reached OK as 0 or 1, attempts, failed and
    // refused. ann's 1F on td1/a.adb gives 0 2 1 1, because the fault line counts as a refused
    // attempt.
    for (std::size_t i = 0; i < 7; ++i) rows += row[i].text + (i == 6 ? "; " : " ");
  }
  EXPECT_EQ(rows,
            "ann C td1/a.adb 0 2 1 1; ann C td2/b.adb 1 1 0 0; bob C td1/a.adb 1 1 0 0; bob C td2/b.adb 1 2 1 0; "
            "cy C td1/a.adb 1 2 1 0; cy C td2/b.adb 1 1 0 0; cy C ada/jeu.adb 0 1 1 0; ");
  // The eighth cell holds a logged timestamp, and every line here carries the same one.
  EXPECT_EQ(s->rows[0][7].text, "2026-11-02--10:00:00");
  const report::progress_grid& grid = s->progress;
  // The grid leaves the stray exercise out and labels each student by login and uid.
  EXPECT_EQ(grid.exercises, (std::vector<std::string>{"td1/a.adb", "td2/b.adb"}));
  EXPECT_EQ(grid.students, (std::vector<std::string>{"ann (1000)", "bob (1000)", "cy (1000)"}));
  ASSERT_EQ(grid.cells.size(), 3u);
  // ann never reached OK on td1/a.adb, so that cell is tried and keeps her refusal. Her single S
  // on td2/b.adb makes the next cell reached_ok.
  EXPECT_EQ(grid.cells[0][0].state, report::progress_state::tried);
  EXPECT_EQ(grid.cells[0][0].refused, 1);
  EXPECT_EQ(grid.cells[0][1].state, report::progress_state::reached_ok);
  const std::string page = report::render_html(m);
  // A tried cell is drawn as a cross, with its counts in the title.
  EXPECT_NE(page.find("<td class=\"tried\" title=\"td1/a.adb: 2 attempts, 1 failed, 1 refused\">&#x2717;</td>"),
            std::string::npos);
}

TEST(Sections, TheProgressTableStopsAtFiveHundredStudentsAndFortyExercises) {
  std::vector<std::string> lines;
  // s0 to s2 build each of 42 exercises once. Then 500 more students fail td/e0.adb only, making
  // 503 students in all.
  for (int x = 0; x < 42; ++x) {
    for (int student = 0; student < 3; ++student) {
      for (std::string& line : attempts("s" + std::to_string(student), "td/e" + std::to_string(x) + ".adb", "S"))
        lines.push_back(std::move(line));
    }
  }
  for (int student = 3; student < 503; ++student) {
    for (std::string& line : attempts("s" + std::to_string(student), "td/e0.adb", "F"))
      lines.push_back(std::move(line));
  }
  const report::report_model m = model_of(lines);
  const report::progress_grid& grid = find_section(m, "progress")->progress;
  // The grid holds exactly the limits. The overflow counts are 503 - 500 = 3 students and 42 - 40
  // = 2 exercises, and the page sends both to progress.csv.
  EXPECT_EQ(grid.students.size(), report::k_progress_students);
  EXPECT_EQ(grid.more_students, 3u);
  EXPECT_EQ(grid.exercises.size(), report::k_progress_exercises);
  EXPECT_EQ(grid.more_exercises, 2u);
  EXPECT_EQ(grid.exercises.front(), "td/e0.adb");  // in the order of the first attempts
  const std::string page = report::render_html(m);
  EXPECT_NE(page.find("and 3 more students (progress.csv)"), std::string::npos);
  EXPECT_NE(page.find("and 2 more exercises (progress.csv)"), std::string::npos);
}

TEST(Sections, ACellAsPeopleReadIt) {
  const struct {
    report::cell value;
    std::string expected;
  } cases[] = {
      {{report::cell_kind::rate, "", 78.94}, "78.9 %"},       {{report::cell_kind::rate, "", -1}, "-"},
      {{report::cell_kind::seconds, "", 725}, "12 min 05 s"}, {{report::cell_kind::seconds, "", -1}, "-"},
      {{report::cell_kind::day, "", 20240307}, "2024-03-07"}, {{report::cell_kind::day, "", -1}, ""},
      {{report::cell_kind::number, "1000"}, "1000"},          {{report::cell_kind::text, "<b>"}, "<b>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Rates keep one decimal. Seconds become minutes and two-digit seconds, 725 = 12 × 60 + 5. A
    // -1 rate or time shows '-' but a -1 day shows nothing. Days are yyyymmdd numbers, and text
    // comes back as is, markup included.
    EXPECT_EQ(report::display_text(c.value), c.expected);
  }
}

TEST(Sections, TheDayChartFollowsTheCalendarInAUnitThatKeepsItReadable) {
  const auto at = [](const std::string& stamp, const std::string& outcome) {
    return "1#" + stamp + "--09:05:00#C#ann#1000# compile /home/ann/td1/a.adb (9 bytes) ecran .. " + outcome;
  };
  const std::string ok = "  *OK*", failed = "  *ERREUR* 1";
  const struct {
    std::string label;
    std::vector<std::string> lines;
    std::string title, x_label;
    std::size_t bars;
    std::string bucket;  // the label of the bar that holds the two first entries
    std::vector<double> bucket_values;
  } cases[] = {
      {"no dated entry", {}, "Attempts per day", "day (local date)", 0, "", {}},
      {"four days, two without attempts",
       {at("2024-03-04", ok), at("2024-03-04", failed), at("2024-03-07", ok)},
       "Attempts per day",
       "day (local date)",
       4,
       "2024-03-04",
       {1, 1, 0, 0}},
      {"a term: weeks from Monday",
       {at("2024-01-03", ok), at("2024-01-07", failed), at("2024-06-01", ok)},
       "Attempts per week",
       "week of (local date)",
       22,
       "2024-01-01",
       {1, 1, 0, 0}},
      {"years of logs: months",
       {at("2020-01-31", ok), at("2020-01-01", failed), at("2024-03-07", ok)},
       "Attempts per month",
       "month",
       51,
       "2020-01",
       {1, 1, 0, 0}},
      {"stamps from 1970 to 2199 in one log: years",
       {at("1970-01-01", ok), at("1970-12-31", failed), at("2199-12-31", ok)},
       "Attempts per year",
       "year",
       230,
       "1970",
       {1, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const report::report_model m = model_of(c.lines);
    const report::section* s = find_section(m, "days");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->title, c.title);
    EXPECT_EQ(s->frame.title, c.title + ", by outcome");
    EXPECT_EQ(s->frame.x_label, c.x_label);
    // Bars cover the whole span, empty intervals included: 4 days from 03-04 to 03-07, 22 weeks
    // from Monday 2024-01-01 to the week holding 2024-06-01, 51 months from 2020-01 to 2024-03,
    // and 230 years from 1970 to 2199.
    ASSERT_EQ(s->bars.size(), c.bars);
    if (c.bars == 0) continue;
    // The first bar holds one OK and one failed build, in that order. In the week case, 2024-01-03
    // and 2024-01-07 both fall in the week starting Monday 2024-01-01.
    EXPECT_EQ(s->bars.front().label, c.bucket);
    EXPECT_EQ(s->bars.front().values, c.bucket_values);
    // The last entry is alone in the last bar, and the bars between hold nothing.
    EXPECT_EQ(s->bars.back().values, (std::vector<double>{1, 0, 0, 0}));
    for (std::size_t i = 1; i + 1 < s->bars.size(); ++i) {
      EXPECT_EQ(s->bars[i].values, (std::vector<double>{0, 0, 0, 0})) << s->bars[i].label;
    }
  }
}

// Twelve lines from pc0 to pc11 plus one plain line make 13 machines: the summary lists 3 and
// counts the other 10. The plain line also has no date and a group name over ten characters, which
// pushes its counts to the right.
TEST(Summary, ColumnsWidenForLongValuesAndLabMachinesBeyondThreeAreCounted) {
  std::vector<std::string> lines;
  for (int i = 0; i < 12; ++i) lines.push_back(build("ann", "td1/a.adb", "  *OK*", "pc" + std::to_string(i)));
  lines.push_back("1##a-group-longer-than-ten#bob#1001# compile /home/bob/td1/a.adb (9 bytes)  ..   *ERREUR* 1");
  const std::string summary = report::render_summary(model_of(lines));
  for (const std::string expected : {
           "\nGroup      attempts      OK  failed refused unknown students  success\n"
           "C                12      12       0       0       0        1  100.0 %\n"
           "a-group-longer-than-ten        1       0       1       0       0        1    0.0 %\n",
           "\n(plain log)             1       0       1       0       0    0.0 %\n"
           "pc0                     1       1       0       0       0  100.0 %\n",
           "and 10 more (hosts.csv, the page)\n",
       }) {
    EXPECT_NE(summary.find(expected), std::string::npos) << expected << "\nin\n" << summary;
  }
}

// Lists of every kind, each longer than the page shows: `count` groups, lab machines, exercises
// not OK, stuck students and students sharing a uid. Student s<i> of group g<i> at lab machine
// pc<i> fails exercise e<i> i + 3 times and is refused once; two classmates build it once each.
std::vector<std::string> long_lists(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i), host = "Mar  7 09:05:01 pc" + n + " orvik[3]: ";
    const std::string record = "1#2024-03-07--09:05:00#g" + n + "#", path = "/home/x/td/e" + n + ".adb (9 bytes)";
    // s<i> fails i + 3 times, so s39 fails 42 times, the most, and ranked lists start from the
    // rows for 39.
    for (int b = 0; b < i + 3; ++b)
      lines.push_back(host + record + "s" + n + "#1000# compile " + path + " ecran ..   *ERREUR* 1");
    lines.push_back(host + record + "s" + n + "#1000# regle 2 " + path + " 3:1");
    // The classmates ma<i> and mb<i> get uids 5000 + 2i and 5000 + 2i + 1, all distinct, while
    // every s<i> shares uid 1000.
    for (const std::string mate : {"a", "b"})
      lines.push_back(host + record + "m" + mate + n + "#" + std::to_string(5000 + 2 * i + (mate == "a" ? 0 : 1)) +
                      "# compile " + path + " ecran ..   *OK*");
  }
  return lines;
}

// Adds, on top of forty of everything, every rule, five paths of over 500 bytes, a bare outcome, a
// line outside the format, twelve error kinds repeated three times each and one orphan error. The
// summary must still stay within 40 lines of at most 100 bytes.
TEST(Summary, FitsFortyLinesOfAHundredColumnsWithEveryListFull) {
  std::vector<std::string> lines = long_lists(40);
  // Every rule broken, stray exercises, long names, and every kind of skipped piece.
  for (int r = 1; r <= usage_log::k_rules; ++r)
    lines.push_back("1#2024-03-07--09:05:00#C#ann#1000# regle " + std::to_string(r) +
                    " /home/ann/td1/a.adb (9 bytes) 3:1");
  for (int i = 0; i < 5; ++i)
    lines.push_back("1#2024-03-07--09:05:00#C#ann#1000# compile /home/ann/" + std::string(300, 'x') +
                    std::to_string(i) + "/" + std::string(200, 'y') + ".adb (9 bytes) ecran ..   *ERREUR* 1");
  lines.push_back("  *OK*");
  lines.push_back("not a line of the log");
  // More kinds of compiler error than the summary lists, each repeated by a student of its own,
  // with long messages, and an orphan.
  for (int i = 0; i < 12; ++i) {
    const std::string record = "1#2024-03-07--09:05:00#g1#r" + std::to_string(i) + "#" + std::to_string(7000 + i) + "#";
    const std::string path = " /home/r/td/e1.adb (9 bytes) ";
    for (int b = 0; b < 3; ++b) {
      lines.push_back(record + " erreur" + path + "e1.adb:1:2 3 \"Name_" + std::to_string(i) + "\" is " +
                      std::string(90, static_cast<char>('a' + i)));
      lines.push_back(record + " compile" + path + " ..   *ERREUR* 1");
    }
  }
  // This line is expected to be counted as the single orphan error.
  lines.push_back("2#2024-03-07--09:05:00#g1#r0#7000# erreur /x/m.adb (1 bytes) m.adb:1:1 1 x");
  const report::report_model m = model_of(lines);
  const std::string summary = report::render_summary(m);
  // At most 40 newlines.
  EXPECT_LE(std::count(summary.begin(), summary.end(), '\n'), 40) << summary;
  std::size_t start = 0;
  // Each newline-ended line is measured in bytes from its start to its newline. Text after the
  // last newline is not measured.
  for (std::size_t end = summary.find('\n'); end != std::string::npos; end = summary.find('\n', start)) {
    EXPECT_LE(end - start, 100u) << summary.substr(start, end - start);
    start = end + 1;
  }
  // 36 compiler-error lines come from 12 kinds × 3 repeats.
  for (const std::string shown : {"\nStuck: ", "\nGroup ", "\nLab machine ", "\nExercises, ", "\nOther: 6 stray",
                                  "\nRules broken: ", "\nErrors: 36 compiler-error lines",
                                  "\nRepeated errors: ", "\nIdentities: 41 ", "\nSkipped: ", " 1 orphan error"}) {
    EXPECT_NE(summary.find(shown), std::string::npos) << shown << "\nin\n" << summary;
  }
  // Every list shows its largest rows, at least as many as its floor, and says how many more.
  for (const report::section& s : m.sections) {
    // Sections off screen, or without screen columns, have no list to check.
    if (!s.on_screen || s.screen.empty()) continue;
    SCOPED_TRACE(std::string(s.id));
    EXPECT_NE(summary.find(" more (" + std::string(s.screen_rest) + ")\n"), std::string::npos);
    for (std::size_t r = 0; r < s.screen_floor; ++r) {
      const report::cell& c = s.rows.at(r).at(s.screen.back().column);
      // The first screen_floor rows must appear, found by the last screen column's text cut to 40
      // bytes and preceded by two spaces.
      EXPECT_NE(summary.find("  " + c.text.substr(0, 40)), std::string::npos) << c.text;
    }
  }
}

// The summary shows as many rows of each list as its 40 lines hold: every row of short lists, the
// ten most frequent kinds of error and the ten students who repeat most when there is room.
TEST(Summary, ListsShortenedOnlyWhenTheyDoNotFit) {
  // `students` students, each failing twice (never stuck) with an error of a kind of their own.
  const auto repeaters = [](int students) {
    std::vector<std::string> lines;
    for (int i = 0; i < students; ++i) {
      const std::string record =
          "1#2024-03-07--09:05:00#g1#r" + std::to_string(i) + "#" + std::to_string(7000 + i) + "#";
      for (int b = 0; b < 2; ++b) {
        lines.push_back(record + " erreur /home/r/td/e1.adb (9 bytes) e1.adb:1:2 3 missing " +
                        std::string(1, static_cast<char>('a' + i)));
        lines.push_back(record + " compile /home/r/td/e1.adb (9 bytes)  ..   *ERREUR* 1");
      }
    }
    return lines;
  };
  const struct {
    int students;
    std::string more_kinds, more_students;
  } cases[] = {
      {3, "", ""},
      {12, "\nand 2 more (errors.csv, the page)\n", "\nand 2 more (students.csv)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.students);
    const report::report_model m = model_of(repeaters(c.students));
    const std::string summary = report::render_summary(m);
    EXPECT_LE(std::count(summary.begin(), summary.end(), '\n'), 40) << summary;
    // Kinds of equal counts by text, students of equal density by login (r0, r1, r10, r11, r2...).
    const int shown = std::min(c.students, 10);
    for (int i = 0; i < c.students; ++i) {
      const std::string letter(1, static_cast<char>('a' + i));
      // All kinds tie at two lines each, so they sort by text and the ten shown are missing a to
      // missing j. With 12 students, k and l go to the 'and 2 more' line.
      EXPECT_EQ(summary.find("  missing " + letter + "\n") != std::string::npos, i < shown) << letter << summary;
    }
    std::size_t students_shown = 0;
    // Each student line shown carries ', g1: missing ', so counting those occurrences counts the
    // students shown.
    for (std::size_t at = summary.find(", g1: missing "); at != std::string::npos;
         at = summary.find(", g1: missing ", at + 1))
      ++students_shown;
    EXPECT_EQ(students_shown, static_cast<std::size_t>(shown));
    for (const auto& [more, file] :
         {std::pair{c.more_kinds, " more (errors.csv"}, {c.more_students, " more (students.csv"}}) {
      // Where no more-line is expected, the file's more-line must not appear at all.
      if (more.empty())
        EXPECT_EQ(summary.find(file), std::string::npos) << summary;
      else
        EXPECT_NE(summary.find(more), std::string::npos) << summary;
    }
  }
}

// One fault line per rule. Each rule's bar label must appear whole and escaped in the row chart,
// with no cut.
TEST(Sections, TheRulesChartShowsEveryRuleWhole) {
  std::vector<std::string> lines;
  for (int r = 1; r <= usage_log::k_rules; ++r)
    lines.push_back("1#2024-03-07--09:05:00#C#ann#1000# regle " + std::to_string(r) +
                    " /home/ann/td1/a.adb (9 bytes) 3:1");
  const report::report_model m = model_of(lines);
  const report::section* s = find_section(m, "rules");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->bars.size(), static_cast<std::size_t>(usage_log::k_rules));
  // The section's own scale_end is passed through, as the page would draw it.
  const std::string svg = report::row_chart(s->frame, s->bars, s->scale_end);
  for (const report::bar& b : s->bars) {
    SCOPED_TRACE(b.label);
    EXPECT_NE(svg.find("class=\"row-label\" text-anchor=\"end\">" + report::html(b.label) + "</text>"),
              std::string::npos);
  }
}

TEST(Sections, ListsShowTheirLargestRowsAndSayHowManyMore) {
  const report::report_model m = model_of(long_lists(40));
  const std::string summary = report::render_summary(m);
  const std::string page = report::render_html(m);
  const struct {
    std::string id;
    std::size_t listed, screen, first_screen_row;  // first row's first text, as a number
    std::string more;
  } cases[] = {
      {"groups", 40, 5, 39, "groups.csv"},       {"hosts", 40, 3, 39, "hosts.csv"},
      {"exercises", 40, 5, 39, "exercises.csv"}, {"exercise-rules", 40, 0, 0, "exercises.csv"},
      {"stuck", 40, 5, 39, "stuck.csv"},         {"identities", 40, 0, 0, "identities.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const report::section* s = find_section(m, c.id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->listed, c.listed);
    // Every case lists 40 rows but shows only k_page_rows on the page. The page then says how many
    // are left after the section's own table.
    EXPECT_EQ(s->page_rows, report::k_page_rows);
    EXPECT_EQ(s->screen_rows, c.screen);
    if (s->chart != report::chart_kind::none) {
      EXPECT_EQ(s->bars.size(), report::k_page_rows);
    }
    const std::string page_more =
        "<p class=\"more\">and " + std::to_string(c.listed - report::k_page_rows) + " more (" + c.more + ")</p>";
    EXPECT_NE(page.find("<table id=\"" + c.id + "\">"), std::string::npos);
    // The search starts at this section's table, so the more-line found belongs to it.
    EXPECT_NE(page.find(page_more, page.find("<table id=\"" + c.id + "\">")), std::string::npos);
    const std::string screen_more = "and " + std::to_string(c.listed - c.screen) + " more (" + c.more + ", the page)\n";
    // exercise-rules and identities show no rows on screen, so the summary prints no more-line for
    // them.
    EXPECT_EQ(summary.find(screen_more) != std::string::npos, c.screen > 0) << screen_more;
    const std::string& first = s->rows.at(0).at(0).text;
    // Largest first: the first row mentions 39, whose 42 failures are the most.
    EXPECT_NE(first.find(std::to_string(c.first_screen_row)), std::string::npos) << first;
  }
  // The CSV files keep every row.
  EXPECT_EQ(find_section(m, "groups")->rows.size(), 40u);
  EXPECT_EQ(find_section(m, "identities")->rows.size(), 40u);
}

TEST(Summary, RefusalsAreCountedOnlyWithoutADateOrGroupFilter) {
  const struct {
    bool counted;
    std::string skipped_line, page_row;
  } cases[] = {
      {true,
       "Skipped:   2 refusal, 0 orphan outcome, 0 unrecognised, 0 other program, 0 fragment, 0 orphan error,\n"
       "           0 duplicate; 1 entries left out by --since, --until or --group\n",
       "<tr><td class=\"text\">refusal</td><td>2</td></tr>"},
      {false,
       "Skipped:   refusal not counted with a date or group filter, 0 orphan outcome, 0 unrecognised,\n"
       "           0 other program, 0 fragment, 0 orphan error, 0 duplicate;\n"
       "           1 entries left out by --since, --until or --group\n",
       "<tr><td class=\"text\">refusal</td><td class=\"text\">not counted with a date or group filter</td></tr>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skipped_line);
    report::tally t;
    // A tally filled by hand, with no log lines: two refusals and one entry filtered out.
    t.refusals_counted = c.counted;
    t.skipped[static_cast<std::size_t>(usage_log::skip_kind::refusal)] = 2;
    t.left_out = 1;
    report::finish_tally(t);
    const report::report_model m = report::compute_sections(t);
    const std::string summary = report::render_summary(m);
    // The skip line closes the summary. When it wraps, continuation lines are indented under its
    // first value, and with refusals_counted false the count of 2 gives way to a note.
    EXPECT_TRUE(summary.ends_with("\n" + c.skipped_line)) << summary;
    EXPECT_NE(report::render_html(m).find(c.page_row), std::string::npos);
  }
}

}  // namespace
