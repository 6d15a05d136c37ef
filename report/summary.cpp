#include "report/summary.h"

#include <cstdio>

#include "base/escape.h"
#include "report/figures.h"

namespace report {
namespace {

// The headline's labels, and the skipped line's, are padded to this width.
constexpr int k_label_width = 11;

// Rows that begin with their name have always been cut here, line end included, as a fixed
// buffer once did.
constexpr std::size_t k_named_row_bytes = 511;

std::string row(const char* format, auto... values) {
  char text[512];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// A cell as the screen shows it. A terminal must not receive the log's control bytes: they could
// move the cursor or retitle it.
std::string screen_text(const cell& c) {
  return c.kind == cell_kind::text ? base::escape_log_text(c.text) : display_text(c);
}

// Appends `text` padded as `screen_column::width` says.
void append_padded(std::string& out, std::string_view text, int width) {
  const auto room = static_cast<std::size_t>(width < 0 ? -width : width);
  const std::string pad(text.size() < room ? room - text.size() : 0, ' ');
  if (width > 0) out += pad;
  out += text;
  if (width < 0) out += pad;
}

void append_column(std::string& out, const screen_column& c, std::string_view text) {
  out.append(static_cast<std::size_t>(c.gap), ' ');
  append_padded(out, text, c.width);
}

// What the summary shows, in two lines: where from and when, then what was asked.
std::string about_text(const report_about& a) {
  std::string out = "Read:      " + base::escape_log_text(a.files) + "; made " + a.made + "\n";
  out += "Asked:     period " + a.asked + ", groups " + base::escape_log_text(a.groups) +
         (a.anonymised ? ", anonymised\n" : ", not anonymised\n");
  return out;
}

std::string headline_text(const headline& h) {
  const outcome_counts& c = h.total;
  std::string out =
      "Period:    " + h.period + " (" + std::to_string(h.days) + (h.days == 1 ? " day" : " days") + " with builds)\n";
  out += row("Entries:   %lld (%lld without a date)\n", c.builds, h.undated);
  out += row("Students:  %lld   groups: %lld   exercises: %lld\n", h.students, h.groups, h.exercises);
  out += row("Outcomes:  %lld OK, %lld failed, %lld unknown; success rate %s of known outcomes\n", c.successes,
             c.failures, c.unknown, rate_text(success_rate(c)).c_str());
  return out;
}

// The column headings, then the rows the screen shows.
void append_table(std::string& out, const section& s) {
  std::string line;
  for (const screen_column& c : s.screen) append_column(line, c, c.heading);
  out += line + '\n';
  for (std::size_t r = 0; r < s.screen_rows; ++r) {
    line.clear();
    for (const screen_column& c : s.screen) append_column(line, c, screen_text(s.rows[r][c.column]));
    line += '\n';
    if (s.screen.front().width < 0 && line.size() > k_named_row_bytes) line.resize(k_named_row_bytes);
    out += line;
  }
  if (s.listed > s.screen_rows) {
    // One format string: short literals glued into a std::string end up in the binary cut into
    // pieces that a spelling check reads as misspelt words.
    out += row("and %zu more (%s)\n", s.listed - s.screen_rows, std::string(s.screen_rest).c_str());
  }
}

// "Skipped:   0 refusal, 2 unrecognised; 5 entries left out by --since, --until or --group": the
// last row counts entries, the others pieces of lines.
void append_one_line(std::string& out, const section& s) {
  append_padded(out, s.screen_title, -k_label_width);
  for (std::size_t r = 0; r < s.rows.size(); ++r) {
    const bool last = r + 1 == s.rows.size();
    out += last ? "; " : r == 0 ? "" : ", ";
    // A count that is a text ("not counted ...") follows its label.
    if (s.rows[r][1].kind == cell_kind::text)
      out += screen_text(s.rows[r][0]) + " " + screen_text(s.rows[r][1]);
    else
      out += screen_text(s.rows[r][1]) + (last ? " entries " : " ") + screen_text(s.rows[r][0]);
  }
  out += '\n';
}

}  // namespace

std::string render_summary(const report_model& model) {
  std::string out = about_text(model.about) + headline_text(model.head);
  for (const section& s : model.sections) {
    if (!s.on_screen) continue;
    out += '\n';
    if (s.screen_one_line) {
      append_one_line(out, s);
      continue;
    }
    if (!s.screen_title.empty()) out += s.screen_title + '\n';
    if (!s.screen.empty()) append_table(out, s);
  }
  return out;
}

}  // namespace report
