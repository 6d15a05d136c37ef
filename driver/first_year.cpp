#include "driver/first_year.h"

#include <cstdio>

#include "catalogue/exit_status.h"

namespace driver {

int ada1a(const run_context&) {
  std::fputs("orvik: the first-year build is not available in this version\n", stderr);
  return catalogue::k_exit_internal_error;
}

}  // namespace driver
