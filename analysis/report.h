#pragma once

#include <exception>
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

// Reports structural fault `message` at `position`: with checks on, writes
// "file:line:column: message" on standard error and exits with status 1; with checks off, throws Abort.
[[noreturn]] void report_error(const source_position& position, std::string_view message);

}  // namespace analysis
