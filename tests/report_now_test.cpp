#include "report/now.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_reading.h"
#include "report/html_page.h"
#include "report/sections.h"
#include "report/summary.h"

namespace {

constexpr long long k_base = 600000000;  // a time offset, minute 0 of the tests' logs

// A line of `login` at `minute`: a build with status `status` ("0" OK, "" unknown), a fault line
// (`rule`), or a compiler-error line with its message followed by its failed build.
std::vector<std::string> attempt(const std::string& login, int minute, const std::string& status, int rule = 0,
                                 const std::string& error = "") {
  const std::string record = std::to_string(k_base + minute * 60LL) + "#2025-01-06--09:00:00#G1#" + login + "#" +
                             std::to_string(1000 + login[0]) + "#";
  const std::string path = " /home/" + login + "/td1/a.adb (10 bytes)";
  if (rule > 0) return {record + " regle " + std::to_string(rule) + path + " 3:1"};
  std::vector<std::string> lines;
  if (!error.empty()) lines.push_back(record + " erreur" + path + " a.adb:1:2 1 " + error);
  const std::string outcome = status.empty() ? "" : status == "0" ? "   *OK*" : "   *ERREUR* " + status;
  lines.push_back(record + " compile" + path + " tarvo .." + outcome);
  return lines;
}

report::tally tally_of(const std::vector<std::vector<std::string>>& attempts, report::stuck_rule rule,
                       long long now_limit = LLONG_MAX) {
  std::vector<std::string> lines;
  for (const auto& a : attempts) lines.insert(lines.end(), a.begin(), a.end());
  report::tally t;
  t.stuck = rule;
  t.now_limit = now_limit;
  test_support::tally_log(t, lines);
  report::finish_tally(t);
  return t;
}

TEST(Now, TheWindowCountsTheAttemptsOfItsMinutesBeforeNow) {
  // Now is minute 100 (eve's line from the future is past the limit of now); the window of 20
  // minutes holds minutes 80 to 100, in whatever order the lines come.
  const report::tally t = tally_of(
      {
          attempt("ann", 10, "1"),  // long before
          attempt("bob", 79, "0"),  // a minute too early
          attempt("ann", 85, "1", 0, "missing \";\""), attempt("cy", 80, "", 2),
          attempt("ann", 90, "1", 0, "missing \";\""), attempt("bob", 95, "4", 0, "\"Put\" is undefined"),
          attempt("dan", 99, ""), attempt("bob", 100, "0"),
          attempt("eve", 500, "1"),  // later than the log's last change
      },
      {3, 20, 0}, k_base + 120 * 60);
  ASSERT_TRUE(t.has_now);
  EXPECT_EQ(t.now, k_base + 100 * 60);
  const report::window_figures f = report::figures_of_window(t);
  EXPECT_EQ(f.counts.attempts(), 5);
  EXPECT_EQ(f.counts.successes, 1);
  EXPECT_EQ(f.counts.failures, 3);
  EXPECT_EQ(f.counts.refused, 1);
  EXPECT_EQ(f.counts.unknown, 0);
  EXPECT_EQ(f.students, 3);
  ASSERT_EQ(f.kinds.size(), 2u);
  EXPECT_EQ(report::kind_text(t, f.kinds[0].first), "missing \";\"");
  EXPECT_EQ(f.kinds[0].second, 2);
  EXPECT_EQ(f.kinds[1].second, 1);
  // What is kept grows with the window's attempts, not with the log's.
  EXPECT_LE(t.recent.size(), 8u);

  const report::report_model m = report::compute_sections(t);
  const std::string summary = report::render_summary(m);
  // The kinds of error that fit on the line.
  EXPECT_NE(summary.find("\nNow, last 20 min: 5 attempts, 1 OK, 3 failed, 1 refused, 3 students; errors: 2 missing "
                         "\";\"\n"),
            std::string::npos)
      << summary;
  // Now comes before the students stuck.
  EXPECT_LT(summary.find("\nNow, "), summary.find("\nStuck: "));
  const std::string page = report::render_html(m);
  EXPECT_NE(page.find("id=\"now\""), std::string::npos);
  EXPECT_NE(page.find("Compiler errors of these minutes"), std::string::npos);
  EXPECT_LT(page.find("id=\"now\""), page.find("id=\"stuck\""));
}

TEST(Now, AStuckStudentsLastAttemptTellsWhatItBroke) {
  // ann's last failure names the kind of its compiler error, cy's its rule, bob's its status; the
  // one stuck longest comes first.
  const report::tally t = tally_of(
      {
          attempt("ann", 50, "1"),
          attempt("ann", 60, "1"),
          attempt("ann", 70, "1", 0, "missing \";\""),
          attempt("bob", 30, "1"),
          attempt("bob", 40, "1"),
          attempt("bob", 71, "4", 0, "missing \";\""),
          attempt("bob", 80, "2"),
          attempt("cy", 10, "1"),
          attempt("cy", 20, "1"),
          attempt("cy", 75, "", 6),
      },
      {3, 20, 0});
  const report::report_model m = report::compute_sections(t);
  const report::section* stuck = nullptr;
  for (const report::section& s : m.sections) {
    if (s.id == "stuck") stuck = &s;
  }
  ASSERT_NE(stuck, nullptr);
  std::string shown;
  for (const auto& row : stuck->rows) shown += row[0].text + " " + row[6].text + " " + row[8].text + "; ";
  EXPECT_EQ(shown, "cy 70 regle 6; bob 50 2; ann 30 missing \";\"; ");
}

TEST(Now, ALineFromAClockAheadLeavesTheWindowOfTheClockWhole) {
  // While a log is followed, the clock is minute 100 and a lab machine's clock is 4 minutes
  // ahead: its line moves now to minute 104, yet the refresh that sets now back to the clock still
  // counts ann's attempt of minute 81.
  std::vector<std::string> lines;
  for (const auto& a : {attempt("ann", 81, "1"), attempt("ann", 90, "1"), attempt("bob", 104, "0")})
    lines.insert(lines.end(), a.begin(), a.end());
  report::tally t;
  t.stuck = {3, 20, 0};
  t.clock = k_base + 100 * 60;
  t.now_limit = t.clock + 300;
  test_support::tally_log(t, lines);
  EXPECT_EQ(t.now, k_base + 104 * 60);
  t.now = t.clock;
  const report::window_figures f = report::figures_of_window(t);
  EXPECT_EQ(f.counts.attempts(), 2);
  EXPECT_EQ(f.students, 1);
}

TEST(Now, NoTimedAttemptMeansNoNow) {
  const report::tally t = tally_of({}, {});
  EXPECT_FALSE(t.has_now);
  EXPECT_EQ(report::figures_of_window(t).counts.attempts(), 0);
  const std::string summary = report::render_summary(report::compute_sections(t));
  EXPECT_NE(summary.find("\nNow: no timed attempt\n"), std::string::npos) << summary;
}

}  // namespace
