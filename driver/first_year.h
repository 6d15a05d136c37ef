#pragma once

#include "driver/run_context.h"

namespace driver {

// Builds the student's program named by ORVIK_SOURCE; returns the exit status.
int ada1a(const run_context& context);

}  // namespace driver
