/*
 * Renders the report model as one self-contained HTML page. The head carries a security policy
 * that allows only inline style, an optional reload, and the style block. The body holds the about
 * list, the headline figures and then each section shown on the page, with its chart (an SVG chart
 * or the progress grid) and its table. A nested section goes inside the box of the section before
 * it, which closes only when the next shown section is not nested. Text from the log is escaped
 * through `append_html`, while section titles and notes are written as they are.
 */
#include "report/html_page.h"

#include <algorithm>
#include <cstdio>

#include "report/figures.h"
#include "report/sections.h"
#include "report/svg_chart.h"

namespace report {
namespace {

// Inline, since the page's security policy allows no other style source; `.ok` and `.tried` colour
// the progress grid cells.
constexpr std::string_view k_style = R"(
body{font-family:sans-serif;margin:1.5em auto;max-width:960px;color:#111;background:#fff}
h1{font-size:1.5em}h2{font-size:1.15em;margin-top:1.6em;border-bottom:1px solid #bbb}
table{border-collapse:collapse;margin:.5em 0}th,td{border:1px solid #bbb;padding:.2em .6em;text-align:right}
th:first-child,td:first-child{text-align:left}td.text{text-align:left;word-break:break-all}
table#stuck td{white-space:nowrap;word-break:normal}
figure.chart{margin:1em 0}figure.chart svg{width:100%;height:auto}
svg text{font-size:12px;fill:#111}svg .chart-title{font-size:15px;font-weight:bold}
svg .axis-label{font-size:13px;font-style:italic}svg .tick{font-size:11px}svg .cell{font-size:10px}
svg .cell.light{fill:#fff}svg .grid{stroke:#ddd}svg .axis{stroke:#333}
dl.about{display:grid;grid-template-columns:max-content auto;gap:.1em 1em}dl.about dd{margin:0}
.legend span{margin-right:1.2em}.legend i{display:inline-block;width:.9em;height:.9em;margin-right:.3em;border:1px solid #333}
div.progress{overflow-x:auto}table.progress td,table.progress th{padding:0 .15em;text-align:center;font-size:.85em}
table.progress th.exercise{writing-mode:vertical-rl;transform:rotate(180deg);text-align:left;white-space:nowrap}
table.progress td.text{text-align:left;white-space:nowrap}.ok{background:#c8e6c9}.tried{background:#ffcdd2}
@media print{body{margin:0;max-width:none}section{break-inside:avoid}}
)";

// A cell as the page shows it, escaped; texts from the log are left-aligned.
void append_cell(std::string& out, const cell& c) {
  // Text cells are escaped from their raw text, and every other kind from what `display_text`
  // makes of it.
  out += c.kind == cell_kind::text ? "<td class=\"text\">" : "<td>";
  append_html(out, c.kind == cell_kind::text ? std::string_view(c.text) : display_text(c));
  out += "</td>";
}

// The columns of `s` that the page shows, and its first `page_rows` rows.
void append_table(std::string& out, const section& s) {
  // The table's id is the section's id, so a rule such as `table#stuck` applies to that section
  // alone.
  out += "<table id=\"" + std::string(s.id) + "\"><thead><tr>";
  for (const column& c : s.columns) {
    // A column with an empty page header is left off the page; the cell loop below uses the same
    // test, so the cells line up with the headers.
    if (!c.page.empty()) out += "<th>" + std::string(c.page) + "</th>";
  }
  out += "</tr></thead><tbody>\n";
  // `rows` must hold at least `page_rows` rows.
  for (std::size_t r = 0; r < s.page_rows; ++r) {
    out += "<tr>";
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
      if (!s.columns[i].page.empty()) append_cell(out, s.rows[r][i]);
    }
    out += "</tr>\n";
  }
  out += "</tbody></table>";
  // For example, `listed` 57 with `page_rows` 20 writes "and 37 more (...)", with `page_rest`
  // inside the brackets; `%.*s` prints it by its length, needing no terminator.
  if (s.listed > s.page_rows) {
    // One format string: short literals glued together end up in the binary cut into pieces that
    // a spelling check reads as misspelt words.
    char more[128];
    std::snprintf(more, sizeof more, "\n<p class=\"more\">and %zu more (%.*s)</p>", s.listed - s.page_rows,
                  static_cast<int>(s.page_rest.size()), s.page_rest.data());
    out += more;
  }
}

// The students by the exercises: a glyph and a colour per cell, the counts in its title.
void append_progress(std::string& out, const progress_grid& grid) {
  out +=
      "<p class=\"legend\"><span><i class=\"ok\"></i>&#x2713; reached OK</span><span><i class=\"tried\"></i>"
      "&#x2717; tried, not OK yet</span><span><i class=\"untried\"></i>not tried</span></p>\n";
  out += "<div class=\"progress\" id=\"progress\"><table class=\"progress\"><thead><tr><th>student</th>";
  for (const std::string& exercise : grid.exercises) {
    out += "<th class=\"exercise\" title=\"";
    append_html(out, exercise);
    out += "\"><span>";
    // The header shows the name fitted by `fit_label`, while the full name stays in the title
    // attribute.
    append_html(out, fit_label(exercise, 130, k_row_label_font_size));
    out += "</span></th>";
  }
  out += "</tr></thead><tbody>\n";
  for (std::size_t r = 0; r < grid.students.size(); ++r) {
    out += "<tr><td class=\"text\">";
    append_html(out, grid.students[r]);
    out += "</td>";
    for (std::size_t c = 0; c < grid.exercises.size(); ++c) {
      const progress_cell& cell = grid.cells[r][c];
      // An exercise not tried is an empty cell with no title.
      if (cell.state == progress_state::untried) {
        out += "<td></td>";
        continue;
      }
      const bool ok = cell.state == progress_state::reached_ok;
      char counts[160];
      // The plural follows the count: 1 gives "1 attempt", 3 gives "3 attempts".
      std::snprintf(counts, sizeof counts, ": %lld attempt%s, %lld failed, %lld refused", cell.attempts,
                    cell.attempts == 1 ? "" : "s", cell.failed, cell.refused);
      out += ok ? "<td class=\"ok\" title=\"" : "<td class=\"tried\" title=\"";
      append_html(out, grid.exercises[c]);
      out += counts;
      out += ok ? "\">&#x2713;</td>" : "\">&#x2717;</td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody></table></div>";
  // A note is written only for what the grid left out, pointing to progress.csv for the rest.
  for (const auto& [more, what] :
       {std::pair{grid.more_students, "students"}, std::pair{grid.more_exercises, "exercises"}}) {
    if (more == 0) continue;
    char text[128];
    std::snprintf(text, sizeof text, "\n<p class=\"more\">and %zu more %s (progress.csv)</p>", more, what);
    out += text;
  }
}

// The chart of `s`, if it has one, and its table, if the page shows any of its columns.
void append_chart_and_table(std::string& out, const section& s) {
  switch (s.chart) {
    case chart_kind::none: break;
    case chart_kind::columns: out += column_chart(s.frame, s.bars); break;
    case chart_kind::rows: out += row_chart(s.frame, s.bars, s.scale_end); break;
    case chart_kind::heat_map: out += heat_map(s.frame, s.grid.rows, s.grid.columns, s.grid.counts); break;
    // The progress grid is an HTML table, not an SVG chart like the other kinds.
    case chart_kind::progress: append_progress(out, s.progress); break;
  }
  // A section whose columns all have empty page headers shows only its chart.
  const bool has_table =
      std::any_of(s.columns.begin(), s.columns.end(), [](const column& c) { return !c.page.empty(); });
  if (has_table) append_table(out, s);
}

// The headline's figures, in a table before the sections.
section headline_table(const headline& h) {
  const outcome_counts& c = h.total;
  const std::pair<std::string_view, std::string> figures[] = {
      {"period", h.period},
      {"days with attempts", std::to_string(h.days)},
      {"attempts", std::to_string(c.attempts())},
      {"attempts without a date", std::to_string(h.undated)},
      {"students", std::to_string(h.students)},
      {"groups", std::to_string(h.groups)},
      {"exercises of the course", std::to_string(h.exercises)},
      {"stray exercises", std::to_string(h.stray_exercises)},
      {"OK", std::to_string(c.successes)},
      {"failed (compiler or make)", std::to_string(c.failures)},
      {"refused (a course rule)", std::to_string(c.refused)},
      {"outcome unknown", std::to_string(c.unknown)},
      {"success rate (OK of known outcomes)", rate_text(success_rate(c))},
      {"now (students stuck are judged at)", h.now.empty() ? "-" : h.now},
  };
  section s{.id = "figures", .columns = {{"figure", ""}, {"value", ""}}};
  for (const auto& [name, value] : figures)
    s.rows.push_back({{cell_kind::text, std::string(name)}, {cell_kind::number, value}});
  // Every figure is shown, so the "more" note never appears for this table.
  s.page_rows = s.rows.size();
  return s;
}

// What the page shows, as a definition list under its title.
void append_about(std::string& out, const report_about& a, const headline& h) {
  const std::pair<std::string_view, std::string> terms[] = {
      {"logs read", a.files},
      {"period asked", a.asked},
      {"period found", h.period},
      {"groups kept", a.groups},
      {"anonymised", a.anonymised ? "yes (--anonymise)" : "no"},
      {"made", a.made + " (local time)"},
      {"last line read", a.last_read + (a.quiet ? " (local time): the log has not grown for " +
                                                      std::to_string(k_quiet_minutes) + " minutes"
                                                : " (local time)")},
  };
  out += "<dl class=\"about\">\n";
  for (const auto& [term, text] : terms) {
    // The last line read is left out of the list when no time is known for it.
    if (term == "last line read" && a.last_read.empty()) continue;
    out += "<dt>" + std::string(term) + "</dt><dd>";
    append_html(out, text);
    out += "</dd>\n";
  }
  out += "</dl>\n";
}

}  // namespace

std::string render_html(const report_model& model) {
  std::string out;
  // 64 KiB reserved up front, so that the page is rarely copied as it grows.
  out.reserve(1 << 16);
  out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n";
  // The policy blocks scripts, images and any outside load, leaving only inline style.
  out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  // A page rewritten as the log is followed loads itself again.
  if (model.about.refresh > 0)
    out += "<meta http-equiv=\"refresh\" content=\"" + std::to_string(model.about.refresh) + "\">\n";
  // The period is escaped here because the page's title text comes from the log.
  out += "<title>Builds with orvik: " + html(model.head.period) + "</title>\n<style>" + std::string(k_style) +
         "</style></head><body>\n";
  out += "<h1>Builds with orvik</h1>\n";
  append_about(out, model.about, model.head);
  append_table(out, headline_table(model.head));
  out += '\n';

  const std::vector<section>& sections = model.sections;
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const section& s = sections[i];
    // A section kept off the page writes nothing at all, not even its title.
    if (!s.on_page) continue;
    // Titles and notes are the report's own text, written as they are.
    out += s.nested ? "\n<p>" + s.title + ":</p>\n" : "<section><h2>" + s.title + "</h2>\n";
    if (!s.note.empty()) out += "<p>" + s.note + "</p>\n";
    append_chart_and_table(out, s);
    // A nested section goes on in the box of the one before it.
    const bool continued = i + 1 < sections.size() && sections[i + 1].nested && sections[i + 1].on_page;
    if (!continued) out += s.nested ? "\n</section>\n" : "</section>\n";
  }
  out += "</body></html>\n";
  return out;
}

}  // namespace report
