/*
 * Checks that the report page shows what the logs hold as escaped text, never as markup, while
 * still showing the figures computed from them. Each test turns log lines into a report::tally,
 * calls finish_tally, builds sections with compute_sections and renders them with render_html, in
 * that order. It then searches the page string for text that must appear and text that must not.
 */
#include "report/html_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_reading.h"

namespace {

TEST(HtmlPage, HostileNamesStayTextAndTheFiguresAreShown) {
  report::tally t;
  usage_log::line_items items;
  // The lines are a failed build whose group, login and path carry markup, a successful build a
  // day later, and a line holding only a status with no record fields.
  for (const std::string line : {
           "1#2024-03-07--09:05:00#<i>#<img src=x onerror=alert(1)>#1000# compile /h/<script>alert(1)</script>/"
           "=HYPERLINK(x).adb (9 bytes) <b> ..   *ERREUR* 1",
           "2#2024-03-08--10:00:00#C#bob#1001# compile /h/td1/a.adb (9 bytes)  ..   *OK*",
           "  *OK*",
       }) {
    usage_log::parse_line(line, items);
    // Each line's entries are tallied as soon as the line is parsed, and the same items object
    // serves every line.
    for (const usage_log::log_entry& e : items.entries) report::tally_entry(t, e);
    t.skipped[2] += items.skipped[1];
  }
  report::finish_tally(t);
  const std::string page = report::render_html(report::compute_sections(t));
  for (const std::string markup : {"<script>alert", "<img", "<b>", "<i>"}) {
    EXPECT_EQ(page.find(markup), std::string::npos) << markup;
  }
  // The file cell keeps the path's last two parts split on '/', here script> and
  // =HYPERLINK(x).adb, escaped. 50.0 % is one failed build out of two, the student cell is the
  // login followed by the uid in brackets, and the dates run from the first record's day to the
  // last's.
  for (const std::string text : {"<td class=\"text\">script&gt;/=HYPERLINK(x).adb</td>", "50.0 %",
                                 "<td class=\"text\">&lt;img src=x onerror=alert(1)&gt; (1000)</td>",
                                 "2024-03-07 to 2024-03-08", "default-src 'none'"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
  // Beyond the tags that came from the input, the page itself must hold no script element.
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // No attribute or style rule that loads anything may appear, in keeping with the default-src
  // 'none' policy checked above.
  for (const std::string fetch : {"src=\"", "href=", "url(", "@import"}) {
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;  // nothing is fetched
  }
}

// The compiler errors hit most: a chart of the first 15 kinds and a table of them with an example
// message each, escaped; the students who repeat errors, with the kind they repeat most.
TEST(HtmlPage, CompilerErrorsChartedAndListedWithAnExample) {
  std::vector<std::string> lines;
  // There are seventeen kinds, two more than the chart's k_page_error_kinds. Kind k gets 20 - k
  // lines, from 20 for kind a down to 4 for kind q.
  for (int k = 0; k < 17; ++k) {
    // Kind k has 20 - k lines, so the chart's order is known: one student per kind, in a row.
    const std::string login = "s" + std::to_string(k);
    for (int b = 0; b < 20 - k; ++b) {
      // The record number 100 * k + b differs on every line, since b stays below 20.
      const std::string record = std::to_string(100 * k + b) + "#2024-03-07--09:05:00#C#" + login + "#1000#";
      // Only the quoted name changes with b. The chart's title shows it as <_> while the table's
      // example keeps <Var_0>, so the twenty lines of one student fall into one kind.
      lines.push_back(record + " erreur /h/td1/a.adb (9 bytes) a.adb:1:2 3 \"<Var_" + std::to_string(b) + ">\" kind " +
                      std::string(1, static_cast<char>('a' + k)) + " <script>x</script>");
      lines.push_back(record + " compile /h/td1/a.adb (9 bytes)  ..   *ERREUR* 1");
    }
  }
  report::tally t;
  test_support::tally_log(t, lines);
  report::finish_tally(t);
  const std::string page = report::render_html(report::compute_sections(t));
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  const std::size_t chart = page.find("<figure class=\"chart\" id=\"chart-error-kinds\">");
  ASSERT_NE(chart, std::string::npos);
  const std::string svg = page.substr(chart, page.find("</figure>", chart) - chart);
  std::size_t bars = 0;
  for (std::size_t at = svg.find("<rect "); at != std::string::npos; at = svg.find("<rect ", at + 1)) ++bars;
  EXPECT_EQ(bars, report::k_page_error_kinds);
  EXPECT_NE(svg.find("<title>&quot;&lt;_&gt;&quot; kind a &lt;script&gt;x&lt;/script&gt;: 20</title>"),
            std::string::npos)
      << svg;
  // Kind p is k = 15, the sixteenth kind, with 5 lines, so it falls past the chart's cut.
  EXPECT_EQ(svg.find("kind p "), std::string::npos);  // the 16th
  const std::size_t table = page.find("<table id=\"error-kinds\">");
  ASSERT_NE(table, std::string::npos);
  const std::string rows = page.substr(table, page.find("</table>", table) - table);
  EXPECT_NE(rows.find("<td class=\"text\">&quot;&lt;Var_0&gt;&quot; kind a &lt;script&gt;x&lt;/script&gt;</td>"),
            std::string::npos)
      << rows;
  // 17 kinds with "2 more" means the table lists 15 rows.
  EXPECT_NE(page.find("<p class=\"more\">and 2 more (errors.csv)</p>", table), std::string::npos);
  const std::size_t repeated = page.find("<table id=\"repeated-errors\">");
  ASSERT_NE(repeated, std::string::npos);
  // s0 made kind a twenty times in a row: 19 repeats, a density of 19 * 19 / 20.
  EXPECT_NE(page.find("<tr><td class=\"text\">s0 (1000)</td><td class=\"text\">C</td><td>18.05</td><td>20</td>"
                      "<td>19</td><td class=\"text\">&quot;&lt;_&gt;&quot; kind a &lt;script&gt;x&lt;/script&gt;</td>",
                      repeated),
            std::string::npos)
      << page.substr(repeated, 600);
  // All 17 students repeat one kind at least 3 times in a row, so "7 more" means 10 rows are
  // shown.
  EXPECT_NE(page.find("<p class=\"more\">and 7 more (students.csv)</p>", repeated), std::string::npos);
}

}  // namespace
