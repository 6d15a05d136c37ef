#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace report {

// Appends `text` to `out` as HTML text or attribute value: markup characters become entities and
// control bytes become a backslash and three decimal digits, so nothing taken from a log is markup.
void append_html(std::string& out, std::string_view text);

// `text` as HTML text.
std::string html(std::string_view text);

// One bar of a chart: its label and its segments' values, stacked in series order.
struct bar {
  std::string label;
  std::vector<double> values;
};

// What a chart shows: title, axis labels, the series (legend) and their colours.
struct chart_frame {
  std::string id;  // unique on the page
  std::string title, x_label, y_label;
  std::vector<std::string> series, colours;
  // After each value in the tooltips and labels, e.g. " builds" or " %". A view of a literal: a
  // short std::string made from one is written by immediate stores, whose bytes `strings` and so
  // lintian's spelling check read as words cut short.
  std::string_view unit;
  int label_width = 0;  // room for a row chart's labels, in the chart's 900 units; 0 for 260
};

// Vertical bars, stacked by series, one per label along the x axis, as inline SVG.
std::string column_chart(const chart_frame& frame, const std::vector<bar>& bars);

// Horizontal bars, one per row, the label on the left and the value at the bar's end, as inline SVG.
// With `max` above 0 the scale ends there (100 for percentages); otherwise at the largest value.
std::string row_chart(const chart_frame& frame, const std::vector<bar>& bars, double max);

// A grid of counts, darker for more, with each non-zero count written in its cell, as inline SVG.
std::string heat_map(const chart_frame& frame, const std::vector<std::string>& rows,
                     const std::vector<std::string>& columns, const std::vector<std::vector<long long>>& counts);

}  // namespace report
