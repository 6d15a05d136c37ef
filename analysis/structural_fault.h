#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "analysis/token.h"

namespace analysis {

// Raised by the structure checker; ends the scan silently.
struct Parse_error : std::exception {
  const char* what() const noexcept override { return "Lexeur_ada.Parse_error"; }
};

// Raised by `report_error` when checks are off; ends the scan silently.
struct Abort : std::exception {
  const char* what() const noexcept override { return "Lexeur_ada.Abort"; }
};

// A structural fault of the student's program, reported with checks on: it ends the scan and the
// build. Deliberately not a std::exception, so that no handler meant for failures catches it.
struct structural_fault {
  int message_number;  // 1 to 6, the checker's message
  std::string file_name;
  std::int64_t line;
  std::int64_t column;
  std::string message;
};

// The line the student sees for `fault`: "file:line:column: message" and a line end.
std::string positioned_message(const structural_fault& fault);

// Reports structural fault `message`, the checker's message number `message_number`, at
// `position`: with `checks_enabled`, throws the structural_fault; without, throws Abort.
[[noreturn]] void report_error(bool checks_enabled, int message_number, const source_position& position,
                               std::string message);

}  // namespace analysis
