// Scans arbitrary bytes with the lexer and the structure checker together, with checks off and
// with checks on, and checks what must hold for every input: the scan ends; the chunk size changes
// nothing; both settings stop at the same token with the same data; a reported fault is one of the
// checker's messages, positioned on the token it names; the gathered data is well formed.
//
// This target links its own report_error in place of the program's: with checks on it formats the
// positioned line exactly as the program does but throws instead of ending the process, so that
// the report can be observed here; with checks off it throws Abort, as the program does.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/keywords.h"
#include "analysis/lexer.h"
#include "analysis/parse.h"
#include "analysis/report.h"
#include "catalogue/settings.h"

namespace {

constexpr std::string_view k_file_name = "fuzz.adb";

// What the replacement report_error saw during one scan.
struct report_log {
  int calls = 0;
  analysis::source_position position;
  std::string message;
  std::string line;  // the formatted line, with checks on
};
report_log g_reports;

// Thrown by the replacement report_error with checks on, where the program would exit.
struct reported {};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "scan invariant broken: %s\n", what);
  std::abort();
}

struct scan_result {
  analysis::scan_data data;
  report_log reports;
};

scan_result scan(const std::string_view input, const std::size_t chunk_size, const bool checks) {
  catalogue::checks_enabled = checks;
  g_reports = report_log{};
  analysis::lexbuf buf = analysis::make_lexbuf(analysis::string_source(input), chunk_size);
  buf.current_position.file_name = k_file_name;
  const std::function<analysis::token_kind(analysis::lexbuf&)> lexer = analysis::token;
  analysis::scan_data data = analysis::last_state(
      analysis::scan_data{}, [&](const analysis::scan_state& s) { return analysis::next(lexer, buf, s); },
      analysis::initial_state());
  return scan_result{std::move(data), g_reports};
}

std::string render(const analysis::scan_data& d) {
  std::string text;
  for (const std::string& s : d.acteurs) text += s + "\n";
  text += "|";
  for (const std::string& s : d.open_blocks) text += s + "\n";
  text += d.main_seen ? "|seen|" : "|not seen|";
  if (d.main_variable) {
    text += d.main_variable->name + "@" + std::to_string(d.main_variable->position.offset);
  }
  return text;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool same_word(std::string_view input, std::int64_t offset, std::string_view word) {
  if (static_cast<std::size_t>(offset) + word.size() > input.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = input[static_cast<std::size_t>(offset) + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// The report is one of the six messages, placed on the token it is about.
void check_report(const std::string_view input, const report_log& r) {
  const analysis::source_position& p = r.position;
  if (p.file_name != k_file_name) fail("report names another file");
  if (p.line < 1 || p.line_start > p.offset || p.offset >= static_cast<std::int64_t>(input.size())) {
    fail("report position outside the input");
  }
  const std::string expected_line = std::string(k_file_name) + ":" + std::to_string(p.line) + ":" +
                                    std::to_string(analysis::column(p)) + ": " + r.message + "\n";
  if (r.line != expected_line) fail("report line badly formed");
  const std::string_view m = r.message;
  const char at = input[static_cast<std::size_t>(p.offset)];
  const std::string_view see = "Voir la STRUCTURE d'un programme Ada, page 4 du manuel.";
  const std::string_view nested =
      ". Un sous-programme ne doit pas se situer dans un autre sous-programme (en 1ere annee en tout cas).";
  for (const std::string_view w : {"procedure", "function"}) {
    if (m == "Cette " + std::string(w) + " n'est pas bien placee. " + std::string(see)) {
      if (!same_word(input, p.offset, w)) fail("message 1 not on its keyword");
      return;
    }
    const std::string head = "Cette " + std::string(w) + " se situe dans le sous-programme ";
    if (starts_with(m, head) && m.size() > head.size() + nested.size() &&
        m.substr(m.size() - nested.size()) == nested) {
      if (!same_word(input, p.offset, w)) fail("message 3 not on its keyword");
      const char first = m[head.size()];
      if (first >= 'a' && first <= 'z') fail("message 3 block not capitalised");
      return;
    }
  }
  if (m ==
      "Les VARIABLES doivent etre definies dans un sous-programme ou juste avant le begin du programme principal.") {
    if (!is_letter(at)) fail("message 2 not on a name");
    return;
  }
  if (m == "Le programme doit commencer par 'procedure Mission1 is ...'. " + std::string(see)) {
    if (!is_letter(at)) fail("message 4 not on a name");
    return;
  }
  if (m ==
      "La premiere procedure du programme doit etre SANS ARGUMENT : 'procedure Mission1 is ...'. " + std::string(see)) {
    if (at != '(') fail("message 5 not on a parenthesis");
    return;
  }
  if (m == "missing identifier.") {
    if (at != ';') fail("message 6 not on a semicolon");
    return;
  }
  fail("unknown message");
}

void check_data(const analysis::scan_data& d) {
  std::size_t count = 0;
  for (const std::string& s : d.open_blocks) {
    ++count;
    if (s.empty()) fail("empty block name");
    for (const char c : s) {
      if (c >= 'A' && c <= 'Z') fail("block name not lower-cased");
    }
  }
  if (count != d.open_blocks.size()) fail("open_blocks size disagrees with its cells");
  count = 0;
  for (const std::string& s : d.acteurs) {
    ++count;
    if (s.empty() || !is_letter(s[0])) fail("actor that is no identifier");
  }
  if (count != d.acteurs.size()) fail("acteurs size disagrees with its cells");
}

}  // namespace

namespace analysis {

void report_error(const source_position& position, std::string_view message) {
  ++g_reports.calls;
  g_reports.position = position;
  g_reports.message = std::string(message);
  if (!catalogue::checks_enabled) throw Abort{};
  g_reports.line = std::string(position.file_name) + ":" + std::to_string(position.line) + ":" +
                   std::to_string(column(position)) + ": " + std::string(message) + "\n";
  throw reported{};
}

}  // namespace analysis

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, const std::size_t size) {
  static const bool initialised = [] {
    analysis::init_analysis();
    return true;
  }();
  (void)initialised;
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);

  const scan_result off = scan(input, analysis::k_default_chunk_size, false);
  check_data(off.data);
  if (off.reports.calls > 1) fail("more than one fault reported");
  const std::string expected = render(off.data);
  for (const std::size_t chunk_size : {std::size_t{1}, size % 13 + 2}) {
    if (render(scan(input, chunk_size, false).data) != expected) fail("chunk size changed the scan");
  }

  const scan_result on = scan(input, analysis::k_default_chunk_size, true);
  if (render(on.data) != expected) fail("checks on and off stopped at different tokens");
  if (on.reports.calls != off.reports.calls) fail("checks on and off reported differently");
  if (on.reports.calls == 1) {
    if (on.reports.message != off.reports.message || !(on.reports.position == off.reports.position)) {
      fail("checks on and off reported different faults");
    }
    check_report(input, on.reports);
  }
  return 0;
}
