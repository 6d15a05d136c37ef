/*
 * Tests the SVG and text helpers used by the report. These are HTML escaping, column charts, row
 * charts and heat maps built from a chart_frame and bars, the value axis and its tick text, and
 * the fitting of heat-map numbers and row labels to a width measured by text_width. Each test
 * renders strings and checks them with find or regular expressions.
 */
#include "report/svg_chart.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// Markup characters become entities. Control bytes become a backslash and three decimal digits:
// ESC as 027, DEL as 127 and NUL as 000. UTF-8 bytes such as é pass through. The explicit length 6
// keeps the trailing NUL in the input.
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

// Frame fields in order are id, title, x label, y label, series names, series colours and a unit
// suffix. The id becomes the prefix of the title element's id.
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
    // No raw <b> appears in any of the three charts, so every label and title is escaped.
    EXPECT_EQ(svg.find("<b>"), std::string::npos);
  }
  EXPECT_NE(charts[0].find("<title>2024-03-07: 3 OK</title>"), std::string::npos);
  EXPECT_NE(charts[0].find("<title>&lt;b&gt;: 2 failed</title>"), std::string::npos);
  EXPECT_EQ(charts[0].find(": 0 OK"), std::string::npos);            // an empty segment draws nothing
  EXPECT_NE(charts[1].find(">4 builds</text>"), std::string::npos);  // the bar's total beside it
  // A heat-map tooltip reads row label, column label, value and suffix. The 7 sits in row <b>,
  // column 00.
  EXPECT_NE(charts[2].find("<title>&lt;b&gt; 00: 7 builds</title>"), std::string::npos);
}

TEST(ValueAxis, EndsOnTheFirstRoundStepAboveTheLargestValue) {
  const struct {
    double max;
    bool counts;
    double end;
    std::vector<double> ticks;
  } cases[] = {
      {0, true, 1, {0, 1}},
      {1, true, 1, {0, 1}},
      {3, true, 3, {0, 1, 2, 3}},
      {5, true, 5, {0, 1, 2, 3, 4, 5}},
      {7, true, 8, {0, 2, 4, 6, 8}},
      {10, true, 10, {0, 2, 4, 6, 8, 10}},
      {105, true, 120, {0, 20, 40, 60, 80, 100, 120}},
      {200, true, 200, {0, 50, 100, 150, 200}},
      {269, true, 300, {0, 50, 100, 150, 200, 250, 300}},
      {500, true, 500, {0, 100, 200, 300, 400, 500}},
      {999, true, 1000, {0, 200, 400, 600, 800, 1000}},
      {1001, true, 1200, {0, 200, 400, 600, 800, 1000, 1200}},
      {123456, true, 150000, {0, 50000, 100000, 150000}},
      {100, false, 100, {0, 20, 40, 60, 80, 100}},
      {0.6, false, 0.6, {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6}},
      {1.3, false, 1.5, {0, 0.5, 1, 1.5}},
      {0, false, 1, {0, 0.2, 0.4, 0.6, 0.8, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.max) + (c.counts ? " counted" : " measured"));
    // Counts never step below 1, so a maximum of 3 gets ticks 0 to 3 and a maximum of 0 ends at 1.
    // Measured values take steps like 0.1 or 0.5, and 0 gives five steps of 0.2. Otherwise the
    // step grows through round sizes: 7 ends on 8 in steps of 2, and 105 ends on 120 in steps of
    // 20.
    const report::axis_scale axis = report::value_axis(c.max, c.counts);
    EXPECT_DOUBLE_EQ(axis.end, c.end);
    ASSERT_EQ(axis.ticks.size(), c.ticks.size());
    // Ticks are compared within 1e-9, since multiples like 3 × 0.1 are not exact in binary.
    for (std::size_t i = 0; i < c.ticks.size(); ++i) EXPECT_NEAR(axis.ticks[i], c.ticks[i], 1e-9) << i;
  }
}

TEST(ValueAxis, TicksWrittenWithTheirStepsDecimals) {
  const struct {
    double value, step;
    std::string expected;
  } cases[] = {
      {0, 1, "0"}, {150000, 50000, "150000"}, {0.6000000000000001, 0.2, "0.6"}, {0.15, 0.05, "0.15"}, {3, 0.5, "3.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    // Decimals come from the step. A step of 0.2 gives one, so 0.6000000000000001 prints as 0.6. A
    // step of 0.05 gives two, and a step of 0.5 prints 3 as 3.0.
    EXPECT_EQ(report::tick_text(c.value, c.step), c.expected);
  }
}

// The tick labels of an SVG chart, in order.
std::vector<std::string> ticks_of(const std::string& svg) {
  // Tick labels may be end-anchored or centred, so both are matched. The regex is static so it is
  // compiled once.
  static const std::regex tick(R"re(class="tick" text-anchor="(?:end|middle)">([^<]*)</text>)re");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), tick); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1]);
  return found;
}

TEST(ValueAxis, ChartsDrawTheTicksOfTheirAxis) {
  report::chart_frame counted{"c", "Failures", "exercise", "failed builds", {"failed"}, {"#a00"}, ""};
  report::chart_frame timed = counted;
  // With counts off, the axis may take fractional steps, so 0.6 gets ticks of 0.1 written with one
  // decimal.
  timed.counts = false;
  const std::vector<report::bar> three = {{"a", {3}}, {"b", {1}}};
  // A non-zero last argument to row_chart fixes the axis end, such as 100 for rates, whatever the
  // values. With 0 the axis follows the data.
  const std::vector<report::bar> small = {{"a", {0.6}}};
  const struct {
    std::string name, svg;
    std::vector<std::string> ticks;
  } cases[] = {
      {"columns of counts", report::column_chart(counted, three), {"0", "1", "2", "3"}},
      {"rows of counts", report::row_chart(counted, three, 0), {"0", "1", "2", "3"}},
      {"rows of times", report::row_chart(timed, small, 0), {"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6"}},
      {"rows of rates", report::row_chart(timed, small, 100), {"0", "20", "40", "60", "80", "100"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ticks_of(c.svg), c.ticks);
  }
}

TEST(HeatMap, CellTextFitsItsCell) {
  const struct {
    long long value;
    double width;
    std::string expected;
  } cases[] = {
      {7, 33, "7"},           {12345, 33, "12345"},  // 5 characters of 6 units: 30 fits in 33
      {123456, 33, "123k"},   {12345, 25, "12k"},   {1000, 20, "1k"},      {9960, 20, "10k"},
      {186000, 33, "186k"},   {999600, 33, "1M"},   {1234567, 33, "1.2M"}, {12345678, 33, "12M"},
      {5000000000, 33, "5G"}, {1234, 23, ""},  // not even "1.2k" fits: the title alone has it
      {42, 12, "42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " in " + std::to_string(c.width));
    const std::string text = report::cell_text(c.value, c.width);
    // Digits take 6 units at the cell font, so 12345 fits in 33 but 123456 needs 36 and becomes
    // 123k. Values round, 9960 to 10k and 999600 to 1M. In 23 units, 1234 needs 24, so it gets
    // nothing.
    EXPECT_EQ(text, c.expected);
    // Whatever comes back must fit the width, the empty string included.
    EXPECT_LE(report::text_width(text, report::k_cell_font_size), c.width + 1e-9);
  }
}

TEST(HeatMap, NoLabelWiderThanItsCellAndTitlesExact) {
  const report::chart_frame frame{"h", "Builds", "hour", "weekday", {}, {}, " builds"};
  const std::vector<long long> values = {5, 12345, 123456, 999999, 1234567, 98765432, 7000000000};
  // One row of seven cells, all in column 00, one value each.
  const std::string svg = report::heat_map(frame, {"Mon"}, std::vector<std::string>(values.size(), "00"), {values});
  // Captures each cell's width and title and, when present, the text drawn over it.
  static const std::regex cell(R"re(<rect [^>]*width="([0-9.]+)"[^>]*><title>([^<]*)</title></rect>)re"
                               R"re((?:<text [^>]*class="cell[^"]*"[^>]*>([^<]*)</text>)?)re");
  std::size_t cells = 0;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), cell); it != std::sregex_iterator(); ++it, ++cells) {
    const std::string label = (*it)[3], title = (*it)[2];
    SCOPED_TRACE(title);
    ASSERT_LT(cells, values.size());
    EXPECT_EQ(title, "Mon 00: " + std::to_string(values[cells]) + " builds");
    EXPECT_FALSE(label.empty());
    // Each label is non-empty and no wider than its own rect.
    EXPECT_LE(report::text_width(label, report::k_cell_font_size), std::stod((*it)[1]));
  }
  // The match count shows that every cell was found.
  EXPECT_EQ(cells, values.size());
}

TEST(RowChart, LongLabelsCutWithAnEllipsisAndWholeInTheirTitle) {
  const std::string ellipsis = "\u2026";
  const std::string long_name(80, 'x');
  const std::string accented = "\xc3\xa9" + std::string(60, 'y');
  const struct {
    std::string label;
    double width;
    std::string expected;
  } cases[] = {
      {"td3", 100, "td3"},
      {std::string(10, 'x'), 72, std::string(10, 'x')},  // 10 characters of 7.2 units: exactly fits
      {std::string(11, 'x'), 72, std::string(9, 'x') + ellipsis},
      {accented, 72, "\xc3\xa9" + std::string(8, 'y') + ellipsis},                   // never cut inside a character
      {"\x1b" + std::string(20, 'z'), 72, "\x1b" + std::string(5, 'z') + ellipsis},  // shown as 4 characters
      {"abc", 5, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A character takes 7.2 units here: 10 fit in 72, and 11 become 9 plus the ellipsis. é counts
    // as one character and ESC as the four of its escape. With 5 units not even the ellipsis fits,
    // leaving nothing.
    const std::string shown = report::fit_label(c.label, c.width, report::k_row_label_font_size);
    EXPECT_EQ(shown, c.expected);
    EXPECT_LE(report::text_width(shown, report::k_row_label_font_size), c.width + 1e-9);
  }
  const report::chart_frame frame{"r", "Failures", "failed builds", "exercise", {"failed"}, {"#a00"}, ""};
  const std::string svg =
      report::row_chart(frame, {{long_name + "<", {2}}, {"short", {1}}, {std::string(33, 'y'), {1}}}, 0);
  const std::string cut = std::string(30, 'x') + ellipsis;  // (260 - 8 - 24) / 7.2 = 31.7: 30 and the ellipsis
  // The whole label goes escaped into the title child, and only the cut text is drawn.
  EXPECT_NE(svg.find("class=\"row-label\" text-anchor=\"end\"><title>" + long_name + "&lt;</title>" + cut + "</text>"),
            std::string::npos);
  EXPECT_NE(svg.find("class=\"row-label\" text-anchor=\"end\">short</text>"), std::string::npos);
  // Cut by three characters and ended by an ellipsis of three bytes: as long, but still cut.
  EXPECT_NE(svg.find("<title>" + std::string(33, 'y') + "</title>" + std::string(30, 'y') + ellipsis + "</text>"),
            std::string::npos);
}

}  // namespace
