#include "driver/makefile_mode.h"

#include <cstdio>
#include <string>

#include "base/exit_status.h"
#include "driver/process.h"
#include "driver/run_context.h"

namespace driver {

int makefile_build() {
  std::fputs("[orvik] Compilation avec DEV-UZI.\n", stdout);
  std::fflush(stdout);
  try {
    return run_shell_command("make -f " + std::string(makefile_name));
  } catch (...) {
    return base::k_exit_command_not_run;  // this mode reports nothing, not even an incident
  }
}

}  // namespace driver
