/*
 * Builds the line the student sees for a structural fault, and raises either a structural_fault or
 * Abort depending on whether checks are on.
 */
#include "analysis/structural_fault.h"

#include <utility>

namespace analysis {

std::string positioned_message(const structural_fault& fault) {
  std::string line = fault.file_name;
  line += ':';
  line += std::to_string(fault.line);
  line += ':';
  line += std::to_string(fault.column);
  line += ": ";
  line += fault.message;
  line += '\n';
  return line;
}

void report_error(const bool checks_enabled, const int message_number, const source_position& position,
                  std::string message) {
  if (!checks_enabled) throw Abort{};
  // The viewed file name is copied into the fault. The column comes from column(position): offset
  // 12 on a line that starts at offset 10 gives column 3.
  throw structural_fault{message_number, std::string(position.file_name), position.line, column(position),
                         std::move(message)};
}

}  // namespace analysis
