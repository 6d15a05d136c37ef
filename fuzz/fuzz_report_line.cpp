// Parses arbitrary bytes as usage-log lines and tallies what it finds, checking what must hold for
// every input: each field of an entry lies inside its line, entries come in line order without
// overlapping, and a field made text for the page or the CSV files holds no markup or bare quote.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/anonymiser.h"
#include "report/csv_output.h"
#include "report/svg_chart.h"
#include "report/tally.h"
#include "usage_log/parse.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "log-line invariant broken: %s\n", what);
  std::abort();
}

bool inside(std::string_view line, std::string_view field) {
  return field.empty() || (field.data() >= line.data() && field.data() + field.size() <= line.data() + line.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  report::tally t;
  report::anonymiser names;
  usage_log::line_items items;
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    const std::string_view line = input.substr(start, end - start);
    usage_log::parse_line(line, items);
    const char* previous = line.data();
    for (usage_log::log_entry e : items.entries) {
      for (const std::string_view f : {e.time_offset, e.date_stamp, e.group, e.login, e.uid, e.directory, e.source,
                                       e.size, e.actors, e.status, e.host, e.fault_line, e.fault_column}) {
        if (!inside(line, f) && f != "0") fail("field outside its line");
      }
      if (e.time_offset.data() < previous) fail("entries overlap or are out of order");
      const bool fault = e.kind == usage_log::entry_kind::fault;
      previous = fault ? e.fault_column.data() + e.fault_column.size() : e.actors.data() + e.actors.size();
      if (e.has_outcome != !e.status.empty()) fail("status without an outcome");
      if (fault && (e.rule < 1 || e.rule > usage_log::k_rules || e.fault_line.empty() || e.fault_column.empty() ||
                    e.has_outcome || !e.actors.empty())) {
        fail("a fault line without its rule and position, or with a build's fields");
      }
      report::anonymise(names, e);
      report::tally_entry(t, e);
      const std::string page_text = report::html(e.directory);
      if (page_text.find_first_of("<>\"'") != std::string::npos) fail("markup in page text");
      std::string csv;
      report::append_csv_field(csv, e.source, false);
      if (!csv.empty() && (csv[0] == '=' || csv[0] == '+' || csv[0] == '-' || csv[0] == '@')) fail("formula in CSV");
    }
    start = end + 1;
  }
  report::finish_tally(t);
  report::stuck_students(t, 10);
  return 0;
}
