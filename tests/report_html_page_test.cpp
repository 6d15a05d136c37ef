#include "report/html_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HtmlPage, HostileNamesStayTextAndTheFiguresAreShown) {
  report::tally t;
  usage_log::line_items items;
  for (const std::string line : {
           "1#2024-03-07--09:05:00#<i>#<img src=x onerror=alert(1)>#1000# compile /h/<script>alert(1)</script>/"
           "=HYPERLINK(x).adb (9 bytes) <b> ..   *ERREUR* 1",
           "2#2024-03-08--10:00:00#C#bob#1001# compile /h/td1/a.adb (9 bytes)  ..   *OK*",
           "  *OK*",
       }) {
    usage_log::parse_line(line, items);
    for (const usage_log::log_entry& e : items.entries) report::tally_entry(t, e);
    t.skipped[2] += items.skipped[1];
  }
  report::finish_tally(t);
  const std::string page = report::render_html(report::compute_sections(t));
  for (const std::string markup : {"<script>alert", "<img", "<b>", "<i>"}) {
    EXPECT_EQ(page.find(markup), std::string::npos) << markup;
  }
  for (const std::string text : {"<td class=\"text\">script&gt;/=HYPERLINK(x).adb</td>", "50.0 %",
                                 "<td class=\"text\">&lt;img src=x onerror=alert(1)&gt; (1000)</td>",
                                 "2024-03-07 to 2024-03-08", "default-src 'none'"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(page.find("<script"), std::string::npos);
  for (const std::string fetch : {"src=\"", "href=", "url(", "@import"}) {
    EXPECT_EQ(page.find(fetch), std::string::npos) << fetch;  // nothing is fetched
  }
}

}  // namespace
