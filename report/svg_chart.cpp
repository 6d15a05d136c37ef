#include "report/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/escape.h"

// Charts are plain SVG drawn at a fixed size and scaled by the page: no script, no external
// resource, readable when printed (every bar has its value in a tooltip or beside it, and the
// series also differ in lightness, not only in hue).

namespace report {
namespace {

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string s = text;
  if (s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

// How many characters wide byte `c` is drawn: none for the continuation of a UTF-8 character,
// four for a control byte, which the page shows as a backslash and three digits.
double byte_width(unsigned char c) {
  if ((c & 0xc0) == 0x80) return 0;
  return base::is_control_byte(c) ? 4 : 1;
}

// `value` in thousands, millions... with three significant figures at most: 1.2k, 186k, 1.2M.
std::string abbreviated(long long value) {
  static constexpr struct {
    double size;
    const char* suffix;
  } k_units[] = {{1e3, "k"}, {1e6, "M"}, {1e9, "G"}, {1e12, "T"}, {1e15, "P"}, {1e18, "E"}};
  const double v = static_cast<double>(value);
  for (const auto& unit : k_units) {
    const double x = v / unit.size;
    // Rounded first, so that 9960 is 10k rather than 10.0k and 999 600 is 1M rather than 1000k.
    if (std::round(x * 10) / 10 < 10) return number(std::round(x * 10) / 10) + unit.suffix;
    if (std::round(x) < 1000 || unit.size == 1e18) return number(std::round(x)) + unit.suffix;
  }
  return std::to_string(value);
}

// Whether `text` at `font_size` is no wider than `width`, give or take a rounding.
bool fits(std::string_view text, double width, double font_size) { return text_width(text, font_size) <= width + 1e-9; }

// Opens a text element at (`x`, `y`) of class `cls` with `extra` attributes, without its content.
void open_text(std::string& out, double x, double y, std::string_view cls, std::string_view extra) {
  out += "<text x=\"";
  out += number(x);
  out += "\" y=\"";
  out += number(y);
  out += "\" class=\"";
  out += cls;
  out += '"';
  if (!extra.empty()) {
    out += ' ';
    out += extra;
  }
  out += '>';
}

void open_svg(std::string& out, const chart_frame& frame, int width, int height) {
  out += "<figure class=\"chart\" id=\"" + frame.id + "\"><svg viewBox=\"0 0 ";
  out += std::to_string(width) + " " + std::to_string(height) + "\" role=\"img\" aria-labelledby=\"" + frame.id +
         "-title\">";
  out += "<title id=\"" + frame.id + "-title\">";
  append_html(out, frame.title);
  out += "</title>";
}

void close_svg(std::string& out, const chart_frame& frame) {
  out += "</svg>";
  if (frame.series.size() > 1) {
    out += "<figcaption class=\"legend\">";
    for (std::size_t i = 0; i < frame.series.size(); ++i) {
      out += "<span><i style=\"background:" + frame.colours[i] + "\"></i>";
      append_html(out, frame.series[i]);
      out += "</span> ";
    }
    out += "</figcaption>";
  }
  out += "</figure>\n";
}

void text(std::string& out, double x, double y, std::string_view cls, std::string_view content,
          std::string_view extra = "") {
  open_text(out, x, y, cls, extra);
  append_html(out, content);
  out += "</text>";
}

void rect(std::string& out, double x, double y, double w, double h, std::string_view fill, std::string_view tip) {
  out += "<rect x=\"" + number(x) + "\" y=\"" + number(y) + "\" width=\"" + number(w) + "\" height=\"" + number(h) +
         "\" fill=\"" + std::string(fill) + "\"><title>";
  append_html(out, tip);
  out += "</title></rect>";
}

// The label of a row chart's row ending at `left` less a gap: cut to the room between the y
// axis's label and the bars, with the whole label in its title when cut.
void row_label(std::string& out, double left, double y, std::string_view label) {
  constexpr double gap = 8, axis_label_room = 24;
  const std::string shown = fit_label(label, left - gap - axis_label_room, k_row_label_font_size);
  open_text(out, left - gap, y, "row-label", "text-anchor=\"end\"");
  if (shown != label) {
    out += "<title>";
    append_html(out, label);
    out += "</title>";
  }
  append_html(out, shown);
  out += "</text>";
}

}  // namespace

axis_scale value_axis(double max, bool counts) {
  if (!(max > 0)) max = 1;  // nothing to show: an axis from 0 to 1
  // The smallest step that needs at most 6 is at least a tenth of max's power of ten.
  int exponent = static_cast<int>(std::floor(std::log10(max))) - 1;
  if (counts) exponent = std::max(exponent, 0);
  for (;; ++exponent) {
    for (const double multiple : {1.0, 2.0, 5.0}) {
      const double step = multiple * std::pow(10.0, exponent);
      // A hair below, so that 0.6 on steps of 0.1 is 6 steps despite rounding.
      const double steps = std::ceil(max / step * (1 - 1e-12));
      if (steps > 6) continue;
      axis_scale axis{steps * step, {}};
      for (int i = 0; i <= static_cast<int>(steps); ++i) axis.ticks.push_back(i * step);
      return axis;
    }
  }
}

std::string tick_text(double value, double step) {
  const int decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

double text_width(std::string_view text, double font_size) {
  // Digits and most Latin letters of a sans-serif font are about 0.6 of its size wide.
  double chars = 0;
  for (const char c : text) chars += byte_width(static_cast<unsigned char>(c));
  return chars * font_size * 0.6;
}

std::string cell_text(long long value, double width) {
  std::string exact = std::to_string(value);
  if (fits(exact, width, k_cell_font_size)) return exact;
  std::string shorter = abbreviated(value);
  if (fits(shorter, width, k_cell_font_size)) return shorter;
  return {};
}

std::string fit_label(std::string_view label, double width, double font_size) {
  if (fits(label, width, font_size)) return std::string(label);
  // Counted in characters, one kept for the ellipsis, so that no rounding lets one too many in.
  const double room = std::floor(width / text_width("x", font_size) + 1e-9) - 1;
  if (room < 0) return {};
  double used = 0;
  std::size_t end = 0;  // where the kept part ends, always before the first byte of a character
  while (end < label.size()) {
    used += byte_width(static_cast<unsigned char>(label[end]));
    if (used > room) break;
    ++end;
    while (end < label.size() && byte_width(static_cast<unsigned char>(label[end])) == 0) ++end;
  }
  return std::string(label.substr(0, end)) + "\u2026";
}

void append_html(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (base::is_control_byte(byte))
          base::append_escape(out, byte);
        else
          out += c;
    }
  }
}

std::string html(std::string_view text) {
  std::string out;
  append_html(out, text);
  return out;
}

std::string column_chart(const chart_frame& frame, const std::vector<bar>& bars) {
  constexpr double width = 900, height = 320, left = 60, right = 20, top = 36, bottom = 70;
  const double plot_w = width - left - right, plot_h = height - top - bottom;
  double max = 0;
  for (const bar& b : bars) {
    double sum = 0;
    for (const double v : b.values) sum += v;
    max = std::max(max, sum);
  }
  const axis_scale axis = value_axis(max, frame.counts);
  const double end = axis.end;
  std::string out;
  open_svg(out, frame, static_cast<int>(width), static_cast<int>(height));
  text(out, width / 2, 22, "chart-title", frame.title, "text-anchor=\"middle\"");
  for (const double tick : axis.ticks) {
    const double y = top + plot_h - plot_h * tick / end;
    out += "<line x1=\"" + number(left) + "\" x2=\"" + number(left + plot_w) + "\" y1=\"" + number(y) + "\" y2=\"" +
           number(y) + "\" class=\"grid\"/>";
    text(out, left - 6, y + 4, "tick", tick_text(tick, axis.ticks[1]), "text-anchor=\"end\"");
  }
  const double step = bars.empty() ? plot_w : plot_w / static_cast<double>(bars.size());
  const std::size_t label_every = std::max<std::size_t>(1, (bars.size() + 9) / 10);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const bar& b = bars[i];
    const double x = left + step * static_cast<double>(i);
    double y = top + plot_h;
    for (std::size_t s = 0; s < b.values.size(); ++s) {
      const double h = plot_h * b.values[s] / end;
      if (b.values[s] <= 0) continue;
      y -= h;
      rect(out, x + step * 0.1, y, step * 0.8, h, frame.colours[s],
           b.label + ": " + number(b.values[s]) + " " + frame.series[s]);
    }
    if (i % label_every == 0) {
      const std::string transform = "transform=\"rotate(-35 " + number(x + step / 2) + " " + number(top + plot_h + 14) +
                                    ")\" text-anchor=\"end\"";
      text(out, x + step / 2, top + plot_h + 14, "tick", b.label, transform);
    }
  }
  out += "<line x1=\"" + number(left) + "\" x2=\"" + number(left + plot_w) + "\" y1=\"" + number(top + plot_h) +
         "\" y2=\"" + number(top + plot_h) + "\" class=\"axis\"/>";
  text(out, left + plot_w / 2, height - 6, "axis-label", frame.x_label, "text-anchor=\"middle\"");
  text(out, 14, top + plot_h / 2, "axis-label", frame.y_label,
       "text-anchor=\"middle\" transform=\"rotate(-90 14 " + number(top + plot_h / 2) + ")\"");
  close_svg(out, frame);
  return out;
}

std::string row_chart(const chart_frame& frame, const std::vector<bar>& bars, double max) {
  constexpr double width = 900, right = 90, top = 36, row = 22, bottom = 46;
  const double left = frame.label_width > 0 ? frame.label_width : 260;
  const double plot_w = width - left - right;
  const double height = top + row * static_cast<double>(std::max<std::size_t>(bars.size(), 1)) + bottom;
  if (max <= 0) {
    for (const bar& b : bars) {
      double sum = 0;
      for (const double v : b.values) sum += v;
      max = std::max(max, sum);
    }
  }
  const axis_scale axis = value_axis(max, frame.counts);
  max = axis.end;
  std::string out;
  open_svg(out, frame, static_cast<int>(width), static_cast<int>(height));
  text(out, width / 2, 22, "chart-title", frame.title, "text-anchor=\"middle\"");
  const double axis_y = top + row * static_cast<double>(std::max<std::size_t>(bars.size(), 1));
  for (const double tick : axis.ticks) {
    const double x = left + plot_w * tick / max;
    out += "<line x1=\"" + number(x) + "\" x2=\"" + number(x) + "\" y1=\"" + number(top) + "\" y2=\"" + number(axis_y) +
           "\" class=\"grid\"/>";
    text(out, x, axis_y + 14, "tick", tick_text(tick, axis.ticks[1]), "text-anchor=\"middle\"");
  }
  if (bars.empty()) text(out, left + plot_w / 2, top + row * 0.7, "tick", "no data", "text-anchor=\"middle\"");
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const bar& b = bars[i];
    const double y = top + row * static_cast<double>(i);
    row_label(out, left, y + row * 0.7, b.label);
    double x = left, sum = 0;
    for (std::size_t s = 0; s < b.values.size(); ++s) {
      const double w = plot_w * b.values[s] / max;
      sum += b.values[s];
      if (b.values[s] <= 0) continue;
      rect(out, x, y + row * 0.15, w, row * 0.7, frame.colours[s],
           b.label + ": " + number(b.values[s]) + std::string(frame.unit) +
               (frame.series.size() > 1 ? " " + frame.series[s] : ""));
      x += w;
    }
    text(out, x + 6, y + row * 0.7, "value", number(sum) + std::string(frame.unit));
  }
  out += "<line x1=\"" + number(left) + "\" x2=\"" + number(left) + "\" y1=\"" + number(top) + "\" y2=\"" +
         number(axis_y) + "\" class=\"axis\"/>";
  text(out, left + plot_w / 2, height - 8, "axis-label", frame.x_label, "text-anchor=\"middle\"");
  text(out, 14, top + (axis_y - top) / 2, "axis-label", frame.y_label,
       "text-anchor=\"middle\" transform=\"rotate(-90 14 " + number(top + (axis_y - top) / 2) + ")\"");
  close_svg(out, frame);
  return out;
}

std::string heat_map(const chart_frame& frame, const std::vector<std::string>& rows,
                     const std::vector<std::string>& columns, const std::vector<std::vector<long long>>& counts) {
  constexpr double left = 70, top = 36, cell_w = 34, cell_h = 26, bottom = 50;
  const double width = left + cell_w * static_cast<double>(columns.size()) + 20;
  const double height = top + cell_h * static_cast<double>(rows.size()) + bottom;
  long long max = 0;
  for (const auto& r : counts) {
    for (const long long c : r) max = std::max(max, c);
  }
  std::string out;
  open_svg(out, frame, static_cast<int>(width), static_cast<int>(height));
  text(out, width / 2, 22, "chart-title", frame.title, "text-anchor=\"middle\"");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const double y = top + cell_h * static_cast<double>(r);
    text(out, left - 6, y + cell_h * 0.65, "row-label", rows[r], "text-anchor=\"end\"");
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const double x = left + cell_w * static_cast<double>(c);
      const long long value = counts[r][c];
      // Lightness from 97 % (none) to 25 % (the busiest hour), one hue.
      const double share = max == 0 ? 0 : static_cast<double>(value) / static_cast<double>(max);
      const std::string fill = "hsl(210,70%," + number(97 - 72 * share) + "%)";
      rect(out, x, y, cell_w - 1, cell_h - 1, fill,
           rows[r] + " " + columns[c] + ": " + std::to_string(value) + std::string(frame.unit));
      // A count too wide for its cell is shortened there; its title keeps it whole.
      const std::string shown = value > 0 ? cell_text(value, cell_w - 1) : "";
      if (!shown.empty()) {
        text(out, x + cell_w / 2, y + cell_h * 0.65, share > 0.5 ? "cell light" : "cell", shown,
             "text-anchor=\"middle\"");
      }
    }
  }
  for (std::size_t c = 0; c < columns.size(); ++c) {
    text(out, left + cell_w * (static_cast<double>(c) + 0.5), top + cell_h * static_cast<double>(rows.size()) + 14,
         "tick", columns[c], "text-anchor=\"middle\"");
  }
  text(out, left + cell_w * static_cast<double>(columns.size()) / 2, height - 8, "axis-label", frame.x_label,
       "text-anchor=\"middle\"");
  text(out, 14, top + cell_h * static_cast<double>(rows.size()) / 2, "axis-label", frame.y_label,
       "text-anchor=\"middle\" transform=\"rotate(-90 14 " +
           number(top + cell_h * static_cast<double>(rows.size()) / 2) + ")\"");
  close_svg(out, frame);
  return out;
}

}  // namespace report
