/*
 * Runs the driver, turning any escaping exception into an "internal error" message and the
 * internal-error exit status.
 */
#include <cstdio>
#include <exception>

#include "base/exit_status.h"
#include "driver/startup.h"

int main() {
  try {
    return driver::run();
  } catch (const std::exception& e) {
    // Flushed first, so the message follows all output already shown.
    std::fflush(stdout);
    std::fprintf(stderr, "orvik: internal error: %s\n", e.what());
  } catch (...) {
    std::fflush(stdout);
    std::fputs("orvik: internal error\n", stderr);
  }
  return base::k_exit_internal_error;
}
