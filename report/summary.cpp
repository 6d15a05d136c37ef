#include "report/summary.h"

#include <algorithm>
#include <cstdio>

#include "base/escape.h"
#include "report/figures.h"

namespace report {
namespace {

// The headline's labels, and the skipped line's, are padded to this width.
constexpr int k_label_width = 11;

// The summary fits a terminal of this many columns and lines; the page and the CSV files have the
// rest.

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

// Each line of `text` cut to the screen's width, ending in "..." when cut; a UTF-8 character is
// never split, and one counts as a column.
std::string fit_width(std::string_view text) {
  std::string out;
  std::size_t columns = 0, cut = 0;
  bool cutting = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      columns = 0;
      cutting = false;
      out += c;
      continue;
    }
    if (cutting) continue;
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      if (columns == k_screen_width - 3) cut = out.size();
      if (++columns > k_screen_width) {
        out.replace(cut, std::string::npos, "...");
        cutting = true;
        continue;
      }
    }
    out += c;
  }
  return out;
}

// Appends `first` then `words` to `out`, each line at most the screen's width: a word that does
// not fit begins a new line, indented as the headline's values are.
void append_wrapped(std::string& out, std::string_view first, const std::vector<std::string>& words) {
  std::string line(first);
  bool words_on_line = false;
  for (const std::string& word : words) {
    if (words_on_line && line.size() + 1 + word.size() > k_screen_width) {
      out += fit_width(line) + '\n';
      line.assign(static_cast<std::size_t>(k_label_width), ' ');
      words_on_line = false;
    }
    if (words_on_line) line += ' ';
    line += word;
    words_on_line = true;
  }
  out += fit_width(line) + '\n';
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
// Each is one line, cut to the screen's width: the page names every log and group.
std::string about_text(const report_about& a) {
  const std::string made = "; made " + a.made;
  std::string files = "Read:      " + base::escape_log_text(a.files);
  if (files.size() + made.size() > k_screen_width)
    files = fit_width(files.substr(0, k_screen_width - made.size()) + "...");
  std::string out = files + made + "\n";
  out += fit_width("Asked:     period " + a.asked + ", groups " + base::escape_log_text(a.groups) +
                   (a.anonymised ? ", anonymised" : ", not anonymised")) +
         "\n";
  if (!a.last_read.empty())
    out += "Following: last line read " + a.last_read +
           (a.quiet ? ": the log has not grown for " + std::to_string(k_quiet_minutes) + " minutes\n" : "\n");
  return out;
}

std::string headline_text(const headline& h) {
  const outcome_counts& c = h.total;
  std::string out = row("Period:    %s (%lld day%s with attempts, %lld attempt%s without a date)\n", h.period.c_str(),
                        h.days, h.days == 1 ? "" : "s", h.undated, h.undated == 1 ? "" : "s");
  // Wrapped: counts of a large log may not fit one line.
  append_wrapped(out, "Attempts:  ",
                 {row("%lld:", c.attempts()), row("%lld OK,", c.successes), row("%lld failed,", c.failures),
                  row("%lld refused,", c.refused), row("%lld unknown;", c.unknown),
                  row("success %s of known outcomes", rate_text(success_rate(c)).c_str())});
  out += row("Students:  %lld   groups: %lld   exercises: %lld, and %lld stray\n", h.students, h.groups, h.exercises,
             h.stray_exercises);
  return out;
}

// The column headings, then the first `rows` rows.
void append_table(std::string& out, const section& s, std::size_t rows) {
  std::string line;
  for (const screen_column& c : s.screen) append_column(line, c, c.heading);
  out += fit_width(line) + '\n';
  for (std::size_t r = 0; r < rows; ++r) {
    line.clear();
    for (const screen_column& c : s.screen) append_column(line, c, screen_text(s.rows[r][c.column]));
    out += fit_width(line) + '\n';
  }
  if (s.listed > rows) {
    // One format string: short literals glued into a std::string end up in the binary cut into
    // pieces that a spelling check reads as misspelt words.
    out += row("and %zu more (%s)\n", s.listed - rows, std::string(s.screen_rest).c_str());
  }
}

// One line, wrapped at the screen's width: "Skipped:   0 refusal, 2 unrecognised; 5 entries left
// out by --since, --until or --group" (the last row counts entries, the others pieces of lines),
// or the rules' "2: 48 (12)", the fault lines and the students for each.
void append_one_line(std::string& out, const section& s) {
  std::string first = s.screen_title;
  first.resize(std::max(first.size() + 1, static_cast<std::size_t>(k_label_width)), ' ');
  std::vector<std::string> words;
  for (std::size_t r = 0; r < s.rows.size(); ++r) {
    const bool last = r + 1 == s.rows.size();
    std::string word;
    if (s.columns.size() == 3) {
      // A rule: its number, its fault lines, its students.
      const std::string& label = s.rows[r][0].text;
      word = label.substr(0, label.find(' ')) + ": " + screen_text(s.rows[r][1]) + " (" + screen_text(s.rows[r][2]) +
             ")" + (last ? "" : ",");
    } else if (s.rows[r][1].kind == cell_kind::text) {
      // A count that is a text ("not counted ...") follows its label.
      word = screen_text(s.rows[r][0]) + " " + screen_text(s.rows[r][1]);
    } else {
      word = screen_text(s.rows[r][1]) + (last ? " entries " : " ") + screen_text(s.rows[r][0]);
    }
    if (s.columns.size() != 3) word += last ? "" : r + 2 == s.rows.size() ? ";" : ",";
    words.push_back(std::move(word));
  }
  append_wrapped(out, first, words);
}

// The summary with `rows[i]` rows of the list of section i.
std::string summary_with(const report_model& model, const std::vector<std::size_t>& rows) {
  std::string out = about_text(model.about) + headline_text(model.head);
  for (std::size_t i = 0; i < model.sections.size(); ++i) {
    const section& s = model.sections[i];
    if (!s.on_screen) continue;
    if (s.screen_one_line) {
      append_one_line(out, s);
      continue;
    }
    if (!s.screen_title.empty()) out += fit_width(s.screen_title) + '\n';
    if (!s.screen.empty()) append_table(out, s, rows[i]);
  }
  return out;
}

// Shortens one list by a line, as `section::screen_floor` says; false when none can be. A list
// shown whole first loses two rows, as one would only give way to its "and N more".
bool shorten_a_list(const report_model& model, std::vector<std::size_t>& rows) {
  for (int pass = 0; pass < 3; ++pass) {
    std::size_t pick = std::string::npos, most = 0, step = 1;
    for (std::size_t i = 0; i < model.sections.size(); ++i) {
      const section& s = model.sections[i];
      if (!s.on_screen || s.screen_one_line || s.screen.empty()) continue;
      const std::size_t floor = pass == 0 ? s.screen_floor : pass == 1 ? std::min<std::size_t>(s.screen_floor, 1) : 0;
      const std::size_t cut = rows[i] == s.listed ? 2 : 1;
      if (rows[i] < floor + cut) continue;
      const std::size_t above = rows[i] - floor;
      if (above > most || (above == most && s.screen_rank < model.sections[pick].screen_rank)) {
        pick = i;
        most = above;
        step = cut;
      }
    }
    if (pick != std::string::npos) {
      rows[pick] -= step;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string render_summary_section(const report_model& model, std::string_view id) {
  std::string out;
  for (const section& s : model.sections) {
    if (s.id != id) continue;
    if (!s.screen_title.empty()) out += fit_width(s.screen_title) + '\n';
    if (!s.screen.empty()) append_table(out, s, s.screen_rows);
  }
  return out;
}

std::string render_summary(const report_model& model) {
  // Each list shows its largest rows; when they do not all fit, lists lose a row one at a time.
  std::vector<std::size_t> rows;
  for (const section& s : model.sections) rows.push_back(s.screen_rows);
  for (;;) {
    std::string out = summary_with(model, rows);
    const auto lines = static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n'));
    if (lines <= k_screen_lines || !shorten_a_list(model, rows)) return out;
  }
}

}  // namespace report
