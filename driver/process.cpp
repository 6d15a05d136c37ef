#include "driver/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/exit_status.h"
#include "base/failure.h"

extern char** environ;

namespace driver {
namespace {

std::string cannot(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

using steady = std::chrono::steady_clock;

// How often the copy looks whether the shell has ended while its pipe stays open.
constexpr std::chrono::milliseconds k_shell_check{20};

// Milliseconds from `now` to `until`, rounded up so that a wait never ends just short of it.
int milliseconds_until(const steady::time_point until, const steady::time_point now) {
  if (until <= now) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
}

// Writes `bytes` whole to orvik's standard error; false when it fails.
bool copy_to_standard_error(const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(STDERR_FILENO, bytes, size);
    if (written > 0) {
      bytes += written;
      size -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A standard error left non-blocking by another program: wait as a blocking one would.
      pollfd out{STDERR_FILENO, POLLOUT, 0};
      if (::poll(&out, 1, -1) < 0 && errno != EINTR) return false;
    } else {
      return false;
    }
  }
  return true;
}

// The shell's end, as the copy of its standard error finds it.
struct shell_end {
  bool reaped = false;
  int status = 0;
  int wait_error = 0;
};

// Copies the pipe `from` to orvik's standard error and hands every byte to `watch`, until the
// pipe's end of file or, once `shell` has ended, as process.h says. The shell is reaped on the way
// when it ends before the pipe does.
shell_end copy_errors(int from, pid_t shell, const error_watch& watch) {
  shell_end end;
  std::vector<char> buffer(k_error_copy_buffer);
  bool copying = true;
  steady::time_point ended{}, last_data{}, last_check = steady::now();
  // What the pipe held when the shell's end was seen, and what has been read since.
  std::size_t held_at_end = 0, since_end = 0;
  for (;;) {
    const steady::time_point now = steady::now();
    int timeout = 0;
    if (!end.reaped) {
      timeout = milliseconds_until(last_check + k_shell_check, now);
    } else {
      const steady::time_point quiet_since = std::max(ended, last_data);
      if (now - quiet_since >= k_error_quiet_end) break;
      // Past what the pipe held when the shell ended, only a process left behind writes: it may
      // trickle or pour, but not for long.
      if (since_end >= held_at_end && now - ended >= k_error_copy_bound) break;
      timeout = milliseconds_until(quiet_since + k_error_quiet_end, now);
    }
    pollfd in{from, POLLIN, 0};
    const int ready = ::poll(&in, 1, timeout);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      const ssize_t got = ::read(from, buffer.data(), buffer.size());
      if (got == 0) break;
      if (got < 0 && errno != EINTR && errno != EAGAIN) break;
      if (got > 0) {
        const auto size = static_cast<std::size_t>(got);
        if (copying) copying = copy_to_standard_error(buffer.data(), size);
        watch(std::string_view(buffer.data(), size));
        if (end.reaped) {
          last_data = steady::now();
          since_end += size;
        }
      }
    }
    if (!end.reaped && steady::now() - last_check >= k_shell_check) {
      last_check = steady::now();
      const pid_t waited = ::waitpid(shell, &end.status, WNOHANG);
      if (waited == shell) {
        end.reaped = true;
        ended = last_check;
        if (int held = 0; ::ioctl(from, FIONREAD, &held) == 0 && held > 0) held_at_end = static_cast<std::size_t>(held);
      } else if (waited < 0 && errno != EINTR) {
        end.wait_error = errno;
        break;
      }
    }
  }
  return end;
}

// What system(3) does, except that a shell that cannot be started is reported as such:
// glibc's system() would pass it off as a shell that exited with 127. With `watch`, the shell's
// standard error is a pipe that is copied as run_shell_command_watching_errors says.
int run(const std::string& command, const error_watch* watch) {
  std::fflush(stdout);
  std::fflush(stderr);

  // Both ends close on exec: the shell gets the write end as its standard error only, and no
  // process it leaves behind holds the read end, so that one writing after orvik is gone meets
  // a closed pipe.
  int error_pipe[2] = {-1, -1};
  if (watch != nullptr && ::pipe2(error_pipe, O_CLOEXEC) != 0) throw base::failure(cannot("cannot make a pipe", errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (watch != nullptr) posix_spawn_file_actions_adddup2(&actions, error_pipe[1], STDERR_FILENO);

  // While the shell runs, a Ctrl-C or Ctrl-\ on the terminal is the shell's business, not ours.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_int {
  }, old_quit{};
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  sigset_t chld, old_mask;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, &old_mask);

  // The shell gets orvik's signal mask back, default SIGPIPE and SIGXFSZ (ignored only by orvik
  // itself), and default SIGINT/SIGQUIT unless orvik was started with them ignored.
  sigset_t to_default;
  sigemptyset(&to_default);
  sigaddset(&to_default, SIGPIPE);
  sigaddset(&to_default, SIGXFSZ);
  if (old_int.sa_handler != SIG_IGN) sigaddset(&to_default, SIGINT);
  if (old_quit.sa_handler != SIG_IGN) sigaddset(&to_default, SIGQUIT);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setsigdefault(&attr, &to_default);
  posix_spawnattr_setsigmask(&attr, &old_mask);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  char sh[] = "sh";  // argv[0], so the shell's own messages begin with "sh: "
  char dash_c[] = "-c";
  std::string line = command;
  char* const argv[] = {sh, dash_c, line.data(), nullptr};
  pid_t pid = 0;
  const int spawn_error = posix_spawn(&pid, "/bin/sh", &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);

  shell_end end;
  if (watch != nullptr) {
    // The shell holds the write end now: the pipe ends when it and what it started are done.
    ::close(error_pipe[1]);
    if (spawn_error == 0) end = copy_errors(error_pipe[0], pid, *watch);
    // Whatever the copy left in the pipe is not waited for: a writer still there meets a closed
    // pipe instead of holding the run.
    ::close(error_pipe[0]);
  }
  if (spawn_error == 0 && !end.reaped && end.wait_error == 0)
    while (waitpid(pid, &end.status, 0) < 0)
      if (errno != EINTR) {
        end.wait_error = errno;
        break;
      }

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);

  if (spawn_error != 0) throw base::failure(cannot("cannot start /bin/sh", spawn_error));
  if (end.wait_error != 0) throw base::failure(cannot("cannot wait for /bin/sh", end.wait_error));
  if (WIFEXITED(end.status)) return WEXITSTATUS(end.status);
  return base::k_exit_command_signaled;
}

}  // namespace

void prepare_process() {
  // A closed standard stream would be taken by the next file opened, the usage log, and every
  // message meant for the student would land in it.
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF && ::open("/dev/null", O_RDWR) < 0) break;
  // A closed standard output (a pipe to `head`) must not kill the run between compile and log,
  // nor a closed standard error while orvik copies the compiler's to it.
  ::signal(SIGPIPE, SIG_IGN);
  // A student's `ulimit -f` must neither kill the run at its log write nor leave half a line
  // there: the write fails instead, and the log writers check the room before writing.
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit file_size{};
  if (::getrlimit(RLIMIT_FSIZE, &file_size) == 0 && file_size.rlim_cur != file_size.rlim_max) {
    file_size.rlim_cur = file_size.rlim_max;
    ::setrlimit(RLIMIT_FSIZE, &file_size);
  }
  // Ignored, SIGCHLD would have the kernel reap the shell before its status is read.
  ::signal(SIGCHLD, SIG_DFL);
}

int run_shell_command(const std::string& command) { return run(command, nullptr); }

int run_shell_command_watching_errors(const std::string& command, const error_watch& watch) {
  return run(command, &watch);
}

int finish(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

}  // namespace driver
