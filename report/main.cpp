/*
 * Runs the report and turns any exception that escapes it into one line on standard error and the
 * internal-error exit status.
 */
#include <cstdio>
#include <exception>

#include "base/exit_status.h"
#include "report/run.h"

int main(int argc, char** argv) {
  try {
    return report::run(argc, argv);
  } catch (const std::exception& e) {
    // Flushing first keeps the report's output ahead of the message.
    std::fflush(stdout);
    std::fprintf(stderr, "orvik-report: internal error: %s\n", e.what());
  } catch (...) {
    std::fflush(stdout);
    std::fputs("orvik-report: internal error\n", stderr);
  }
  return base::k_exit_internal_error;
}
