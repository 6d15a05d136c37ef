#include "driver/process.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "catalogue/exit_status.h"
#include "catalogue/failure.h"

namespace driver {

int run_shell_command(const std::string& command) {
  std::fflush(stdout);
  std::fflush(stderr);
  // system(3) itself: sh -c, SIGINT and SIGQUIT ignored and SIGCHLD blocked while it waits.
  const int status = std::system(command.c_str());
  if (status == -1)
    throw catalogue::failure(std::string("cannot start /bin/sh: ") + std::strerror(errno));
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return catalogue::k_exit_command_signaled;
}

int finish(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

}  // namespace driver
