#include "catalogue/settings.h"

#include <cstdio>

namespace catalogue {

bool checks_enabled = true;

void init_settings() {
  std::fputs("This is orvik v", stdout);
  std::fwrite(version.data(), 1, version.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  checks_enabled = true;
}

}  // namespace catalogue
