#pragma once

#include <string_view>

#include "driver/run_context.h"

namespace driver {

// Builds the student's program named by ORVIK_SOURCE with gnatmake; returns the exit status.
int first_year_build(const run_context& context);

// Whether lower-case `actor` is acceptable; when it misspells the base library, writes
// the positioned message naming `source_name` on standard error and returns false.
bool check_actor(std::string_view source_name, std::string_view actor);

}  // namespace driver
