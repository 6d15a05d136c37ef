#pragma once

#include <string>
#include <vector>

#include "report/error_kind.h"
#include "report/error_lines.h"
#include "report/tally.h"
#include "usage_log/parse.h"

namespace test_support {

// Tallies `lines`, the lines of one log, into `t` as orvik-report reads them: what each line
// skipped is counted, and each compiler-error line waits for the next entry of its host, labels
// that build with its kind when the two read together, and is an orphan error otherwise.
inline void tally_log(report::tally& t, const std::vector<std::string>& lines) {
  usage_log::line_items items;
  report::pending_errors pending;
  const report::orphan_handler orphan = [&](const usage_log::log_entry&) {
    ++t.skipped[static_cast<std::size_t>(usage_log::skip_kind::orphan_error)];
  };
  for (const std::string& line : lines) {
    usage_log::parse_line(line, items);
    for (std::size_t k = 0; k < t.skipped.size(); ++k) t.skipped[k] += items.skipped[k];
    for (const usage_log::log_entry& e : items.entries) {
      const report::compiler_error* error = report::take_entry(pending, e, orphan);
      if (e.kind == usage_log::entry_kind::compiler_error) continue;
      report::tally_entry(t, e);
      if (error == nullptr) continue;
      const std::string kind = report::error_kind(error->message);
      report::tally_error(t, {kind, error->message});
    }
  }
  report::finish_log(pending, orphan);
}

}  // namespace test_support
