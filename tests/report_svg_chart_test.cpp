#include "report/svg_chart.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Html, MarkupAndControlBytesBecomeText) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"td3", "td3"},
      {"<script>alert('x')</script>", "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;"},
      {"a&b\"c", "a&amp;b&quot;c"},
      {std::string("\x1b[2J\x7f\0", 6), std::string("\\027[2J\\127\\000")},
      {"\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(report::html(c.text), c.expected);
  }
}

TEST(Charts, TitleAxisLabelsAndOneTooltipPerValue) {
  const report::chart_frame frame{"c",      "Builds <per> day", "day", "builds", {"OK", "failed"}, {"#0a0", "#a00"},
                                  " builds"};
  const std::vector<report::bar> bars = {{"2024-03-07", {3, 1}}, {"<b>", {0, 2}}};
  const std::string charts[] = {report::column_chart(frame, bars), report::row_chart(frame, bars, 0),
                                report::heat_map(frame, {"Mon", "<b>"}, {"00", "01"}, {{0, 5}, {7, 0}})};
  for (const std::string& svg : charts) {
    SCOPED_TRACE(svg.substr(0, 200));
    EXPECT_NE(svg.find("<svg "), std::string::npos);
    EXPECT_NE(svg.find("<title id=\"c-title\">Builds &lt;per&gt; day</title>"), std::string::npos);
    EXPECT_NE(svg.find(">day</text>"), std::string::npos);
    EXPECT_EQ(svg.find("<b>"), std::string::npos);
  }
  EXPECT_NE(charts[0].find("<title>2024-03-07: 3 OK</title>"), std::string::npos);
  EXPECT_NE(charts[0].find("<title>&lt;b&gt;: 2 failed</title>"), std::string::npos);
  EXPECT_EQ(charts[0].find(": 0 OK"), std::string::npos);            // an empty segment draws nothing
  EXPECT_NE(charts[1].find(">4 builds</text>"), std::string::npos);  // the bar's total beside it
  EXPECT_NE(charts[2].find("<title>&lt;b&gt; 00: 7 builds</title>"), std::string::npos);
}

}  // namespace
