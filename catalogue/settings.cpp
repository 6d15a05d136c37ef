/*
 * Prints the banner line with the version to standard output, then flushes it.
 */
#include "catalogue/settings.h"

#include <cstdio>

namespace catalogue {

void init_settings() {
  std::fputs("This is orvik v", stdout);
  std::fwrite(version.data(), 1, version.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace catalogue
