// Parses arbitrary bytes as usage-log lines and tallies what it finds, checking what must hold for
// every input: each field of an entry lies inside its line, entries come in line order without
// overlapping, a compiler-error line read with its build entry gives views inside its own line and
// a kind no longer than its message, a field made text for the page or the CSV files holds no
// markup or bare quote, and the parse takes time linear in the line: each line, and the line
// repeated to 256 KiB (which turns a shape quadratic in its repetitions into seconds), is read
// within a bound per byte. A syslog line taken for a copy is one of the latest of its host.

#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "report/anonymiser.h"
#include "report/csv_output.h"
#include "report/duplicates.h"
#include "report/error_kind.h"
#include "report/error_lines.h"
#include "report/sections.h"
#include "report/summary.h"
#include "report/svg_chart.h"
#include "report/tally.h"
#include "usage_log/parse.h"
#include "usage_log/syslog_frame.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "log-line invariant broken: %s\n", what);
  std::abort();
}

bool inside(std::string_view line, std::string_view field) {
  return field.empty() || (field.data() >= line.data() && field.data() + field.size() <= line.data() + line.size());
}

// Generous for a build with sanitizers: a linear parse takes about a tenth of a microsecond per
// byte there; a quadratic one takes ten on a line of 256 KiB. The time is the thread's CPU time,
// so that other work on a loaded machine, which only delays the parse, cannot fail it.
constexpr double k_max_microseconds_per_byte = 2;
constexpr double k_max_microseconds_fixed = 20000;
constexpr std::size_t k_repeated_line = 256 * 1024;

// Parses `line` into `items`, aborting when that takes longer than the bound for its length.
double cpu_microseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void timed_parse(std::string_view line, usage_log::line_items& items) {
  const double start = cpu_microseconds();
  usage_log::parse_line(line, items);
  const double spent = cpu_microseconds() - start;
  if (spent > k_max_microseconds_fixed + k_max_microseconds_per_byte * static_cast<double>(line.size())) {
    std::fprintf(stderr, "%.0f us of CPU for a line of %zu bytes\n", spent, line.size());
    fail("parse not linear in the line");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  report::tally t;
  report::anonymiser names;
  usage_log::line_items items;
  report::pending_errors pending;
  long long orphans = 0;
  const report::orphan_handler orphan = [&](const usage_log::log_entry&) { ++orphans; };
  std::string kind;
  // A small memory, so that records leave it and stamps go back within one input.
  static report::duplicate_filter duplicates;
  static const bool keyed = report::start_duplicate_filter(duplicates).empty();
  if (!keyed) fail("no key for the duplicate records");
  duplicates.memory = 4;
  duplicates.hosts.clear();
  duplicates.host_index = {};
  duplicates.latest = UINT32_MAX;
  std::map<std::string, std::deque<std::string>, std::less<>> latest_records;
  usage_log::syslog_prefix prefix;
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    const std::string_view line = input.substr(start, end - start);
    if (usage_log::read_syslog_prefix(line, prefix)) {
      const auto stamp = line.substr(0, static_cast<std::size_t>(prefix.host.data() - line.data()));
      const bool copy = report::seen_before(duplicates, prefix.host, stamp, line);
      std::deque<std::string>& records = latest_records[std::string(prefix.host)];
      const bool among = std::find(records.begin(), records.end(), line) != records.end();
      if (copy && !among) fail("a record taken for a copy of none of its host's latest");
      if (!copy) {
        records.emplace_back(line);
        if (records.size() > duplicates.memory) records.pop_front();
      }
    }
    timed_parse(line, items);
    const char* previous = line.data();
    for (usage_log::log_entry e : items.entries) {
      for (const std::string_view f :
           {e.time_offset, e.date_stamp, e.group, e.login, e.uid, e.directory, e.source, e.size, e.actors, e.status,
            e.host, e.fault_line, e.fault_column, e.error_rest}) {
        if (!inside(line, f) && f != "0") fail("field outside its line");
      }
      if (e.time_offset.data() < previous) fail("entries overlap or are out of order");
      const bool fault = e.kind == usage_log::entry_kind::fault;
      const report::compiler_error* error = report::take_entry(pending, e, orphan);
      if (e.kind == usage_log::entry_kind::compiler_error) {
        if (error != nullptr || !e.directory.empty() || e.has_outcome)
          fail("a compiler-error line with a build's fields");
        previous = e.error_rest.data() + e.error_rest.size();
        continue;
      }
      previous = fault ? e.fault_column.data() + e.fault_column.size() : e.actors.data() + e.actors.size();
      report::error_label label;
      if (error != nullptr) {
        if (e.has_outcome == false || e.ok) fail("a compiler-error line read with a build that did not fail");
        kind = report::error_kind(error->message);
        if (kind.size() > error->message.size()) fail("a kind longer than its message");
        label = {kind, error->message};
      }
      if (e.has_outcome != !e.status.empty()) fail("status without an outcome");
      if (fault && (e.rule < 1 || e.rule > usage_log::k_rules || e.fault_line.empty() || e.fault_column.empty() ||
                    e.has_outcome || !e.actors.empty())) {
        fail("a fault line without its rule and position, or with a build's fields");
      }
      report::anonymise(names, e);
      report::tally_entry(t, e);
      if (error != nullptr) report::tally_error(t, label);
      const std::string page_text = report::html(e.directory);
      if (page_text.find_first_of("<>\"'") != std::string::npos) fail("markup in page text");
      std::string csv;
      report::append_csv_field(csv, e.source, false);
      if (!csv.empty() && (csv[0] == '=' || csv[0] == '+' || csv[0] == '-' || csv[0] == '@')) fail("formula in CSV");
    }
    start = end + 1;
  }
  report::finish_log(pending, orphan);
  report::finish_tally(t);
  // Every figure of the lines read, as the summary shows them: the model must hold for any tally.
  const std::string summary = report::render_summary(report::compute_sections(t, true));
  if (summary.empty()) fail("no summary");
  // The first line repeated: hostile shapes are a unit repeated, and only a long line shows them.
  // Done for one input in 16 (the first among them, so that a single input run again repeats it),
  // as it costs as much as a thousand short inputs.
  static unsigned inputs = 0;
  const std::string_view first = input.substr(0, std::min(input.find('\n'), input.size()));
  if (inputs++ % 16 == 0 && !first.empty()) {
    std::string repeated;
    repeated.reserve(k_repeated_line + first.size());
    while (repeated.size() < k_repeated_line) repeated += first;
    timed_parse(repeated, items);
  }
  return 0;
}
