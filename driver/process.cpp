#include "driver/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/exit_status.h"
#include "base/failure.h"

extern char** environ;

namespace driver {
namespace {

std::string cannot(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

}  // namespace

void prepare_process() {
  // A closed standard stream would be taken by the next file opened, the usage log, and every
  // message meant for the student would land in it.
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF && ::open("/dev/null", O_RDWR) < 0) break;
  // A closed standard output (a pipe to `head`) must not kill the run between compile and log.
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

// What system(3) does, except that a shell that cannot be started is reported as such:
// glibc's system() would pass it off as a shell that exited with 127.
int run_shell_command(const std::string& command) {
  std::fflush(stdout);
  std::fflush(stderr);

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
  const int spawn_error = posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);

  int status = 0;
  int wait_error = 0;
  if (spawn_error == 0)
    while (waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) {
        wait_error = errno;
        break;
      }

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);

  if (spawn_error != 0) throw base::failure(cannot("cannot start /bin/sh", spawn_error));
  if (wait_error != 0) throw base::failure(cannot("cannot wait for /bin/sh", wait_error));
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return base::k_exit_command_signaled;
}

int finish(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

}  // namespace driver
