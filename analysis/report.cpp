#include "analysis/report.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "catalogue/exit_status.h"
#include "catalogue/settings.h"

namespace analysis {

void report_error(const source_position& position, std::string_view message) {
  if (!catalogue::checks_enabled) throw Abort{};
  // Built whole, so the line reaches standard error in one piece.
  std::string line(position.file_name);
  line += ':';
  line += std::to_string(position.line);
  line += ':';
  line += std::to_string(column(position));
  line += ": ";
  line += message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::exit(catalogue::k_exit_input_error);  // the normal exit path flushes every stream
}

}  // namespace analysis
