#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace driver {

// Makes the process safe to run however it was started: descriptors 0, 1 and 2 open (on
// /dev/null when closed), SIGPIPE and SIGXFSZ ignored, SIGCHLD at its default, the soft file-size
// limit raised to the hard one. Called before anything else.
void prepare_process();

// Runs `command` through /bin/sh as system(3) does, with orvik's standard streams and
// SIGPIPE and SIGXFSZ at their default, after flushing standard output. Returns the shell's exit code, 255 when the
// shell ended by a signal; throws base::failure when no process could be started.
int run_shell_command(const std::string& command);

// What the command writes on its standard error, handed over as it comes.
using error_watch = std::function<void(std::string_view)>;

// How long the copy of a command's standard error goes on without data once its shell has ended,
// while a process it left behind still holds the pipe open.
inline constexpr std::chrono::milliseconds k_error_quiet_end{200};
// How long after the shell's end the copy goes on at most, once what the pipe held then is copied:
// the rest is a left-behind process's, however steadily it writes.
inline constexpr std::chrono::milliseconds k_error_copy_bound{1000};
// How many bytes are read and copied at once: the whole of a pipe's default capacity.
inline constexpr std::size_t k_error_copy_buffer = 65536;

// Runs `command` as run_shell_command does, but with the shell's standard error a pipe: every byte
// read from it is written to orvik's standard error as it comes, unchanged, then handed to
// `watch`. Once the shell has ended, the copy stops at the pipe's end of file, or when it has been
// quiet for k_error_quiet_end, or k_error_copy_bound after the shell's end once what the pipe held
// then is copied. A standard error of orvik that fails loses the rest of the copy, never the
// build: the pipe is still read to its end and `watch` still gets every byte.
int run_shell_command_watching_errors(const std::string& command, const error_watch& watch);

// Flushes both standard streams; the caller then returns `status` from main.
int finish(int status);

}  // namespace driver
