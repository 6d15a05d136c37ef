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
  // The values count things (builds, students), so the value axis has whole-number ticks only;
  // false for a rate or a time.
  bool counts = true;
};

// Font sizes the page's style sheet gives a heat map's cell values and a row chart's labels, in
// the chart's units.
inline constexpr double k_cell_font_size = 10, k_row_label_font_size = 12;

// The end of a value axis and its ticks from 0 up to it, evenly spaced.
struct axis_scale {
  double end = 1;
  std::vector<double> ticks;
};

// The axis for values up to `max`: the smallest end at or above it that is a multiple of a step
// of 1, 2 or 5 times a power of ten giving 3 to 6 steps; whole-number steps only when `counts`.
axis_scale value_axis(double max, bool counts);

// `value`, a tick of an axis whose ticks are `step` apart, as written beside it.
std::string tick_text(double value, double step);

// How wide `text` is drawn at `font_size`, as the charts estimate it: its characters times the
// font's average width.
double text_width(std::string_view text, double font_size);

// The text written in a heat map's cell `width` wide for `value`: the value, or shortened to
// 1.2k, 186k or 1.2M when it does not fit, or empty when even that does not.
std::string cell_text(long long value, double width);

// `label` whole if it fits in `width` at `font_size`, or cut and ended by an ellipsis to fit.
std::string fit_label(std::string_view label, double width, double font_size);

// Vertical bars, stacked by series, one per label along the x axis, as inline SVG.
std::string column_chart(const chart_frame& frame, const std::vector<bar>& bars);

// Horizontal bars, one per row, the label on the left and the value at the bar's end, as inline SVG.
// With `max` above 0 the scale ends there (100 for percentages); otherwise at the largest value.
std::string row_chart(const chart_frame& frame, const std::vector<bar>& bars, double max);

// A grid of counts, darker for more, with each non-zero count written in its cell, as inline SVG.
std::string heat_map(const chart_frame& frame, const std::vector<std::string>& rows,
                     const std::vector<std::string>& columns, const std::vector<std::vector<long long>>& counts);

}  // namespace report
