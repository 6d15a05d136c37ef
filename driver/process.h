#pragma once

#include <string>

namespace driver {

// Makes the process safe to run however it was started: descriptors 0, 1 and 2 open (on
// /dev/null when closed), SIGPIPE and SIGXFSZ ignored, SIGCHLD at its default, the soft file-size
// limit raised to the hard one. Called before anything else.
void prepare_process();

// Runs `command` through /bin/sh as system(3) does, with orvik's standard streams and
// SIGPIPE and SIGXFSZ at their default, after flushing standard output. Returns the shell's exit code, 255 when the
// shell ended by a signal; throws base::failure when no process could be started.
int run_shell_command(const std::string& command);

// Flushes both standard streams; the caller then returns `status` from main.
int finish(int status);

}  // namespace driver
