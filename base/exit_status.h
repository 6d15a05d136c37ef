#pragma once

namespace base {

// The exit statuses both programs decide; orvik also passes on the compiler's and make's own.
inline constexpr int k_exit_ok = 0;
inline constexpr int k_exit_input_error = 1;         // orvik: the run stops before compiling
inline constexpr int k_exit_internal_error = 2;      // a failure no step handles; orvik-report: any failure
inline constexpr int k_exit_command_signaled = 255;  // orvik: the command's shell died by a signal
inline constexpr int k_exit_command_not_run = 99;    // orvik: no process could be started

}  // namespace base
