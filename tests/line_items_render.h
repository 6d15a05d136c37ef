#pragma once

#include <string>
#include <string_view>

#include "usage_log/parse.h"

namespace test_support {

// One line for all that a parse found: each entry's fields separated by '|' (status "?" when the
// outcome is unknown; for a fault line, its rule and position instead of actors and status; for a
// compiler-error line, its record's fields and "erreur " and its rest; then " @host" when a syslog
// line named one), then the counts of refusals, orphan outcomes, unrecognised pieces and other
// programs' lines, and of fragments when there are any.
inline std::string render(const usage_log::line_items& items) {
  std::string out;
  for (const usage_log::log_entry& e : items.entries) {
    if (e.kind == usage_log::entry_kind::compiler_error) {
      for (const std::string_view f : {e.time_offset, e.date_stamp, e.group, e.login, e.uid}) {
        out += f;
        out += '|';
      }
      out += "erreur " + std::string(e.error_rest);
      if (!e.host.empty()) out += " @" + std::string(e.host);
      out += "; ";
      continue;
    }
    for (const std::string_view f :
         {e.time_offset, e.date_stamp, e.group, e.login, e.uid, e.directory, e.source, e.size}) {
      out += f;
      out += '|';
    }
    if (e.kind == usage_log::entry_kind::fault) {
      out += "rule " + std::to_string(e.rule) + " at " + std::string(e.fault_line) + ":" + std::string(e.fault_column);
    } else {
      out += std::string(e.actors) + "|";
      out += e.has_outcome ? std::string(e.status) + (e.ok ? " ok" : " failed") : "?";
    }
    if (!e.host.empty()) out += " @" + std::string(e.host);
    out += "; ";
  }
  out += "R" + std::to_string(items.skipped[0]) + " O" + std::to_string(items.skipped[1]) + " U" +
         std::to_string(items.skipped[2]) + " P" + std::to_string(items.skipped[3]);
  const long long fragments = items.skipped[static_cast<int>(usage_log::skip_kind::fragment)];
  if (fragments != 0) out += " F" + std::to_string(fragments);
  return out;
}

}  // namespace test_support
