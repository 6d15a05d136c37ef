#pragma once

namespace driver {

// The exit statuses of orvik besides those it passes on from the compiler or make.
inline constexpr int k_exit_input_error = 1;         // the run stops before compiling
inline constexpr int k_exit_internal_error = 2;      // a failure no build step handles
inline constexpr int k_exit_command_signaled = 255;  // the command's shell died by a signal
inline constexpr int k_exit_command_not_run = 99;    // no process could be started

}  // namespace driver
