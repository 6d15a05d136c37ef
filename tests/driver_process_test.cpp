#include "driver/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "test_files.h"

namespace {

using test_support::read_file;
using test_support::temp_dir;

// Descriptor `fd` replaced by `by` for the scope, then put back.
struct scoped_descriptor {
  int fd, saved;
  scoped_descriptor(int descriptor, int by) : fd(descriptor), saved(::dup(descriptor)) {
    std::fflush(nullptr);
    ::dup2(by, fd);
  }
  ~scoped_descriptor() {
    ::dup2(saved, fd);
    ::close(saved);
  }
  scoped_descriptor(const scoped_descriptor&) = delete;
  scoped_descriptor& operator=(const scoped_descriptor&) = delete;
};

// orvik ignores SIGPIPE from its start (prepare_process); so does this test's process.
struct sigpipe_ignored {
  sigpipe_ignored() { ::signal(SIGPIPE, SIG_IGN); }
};
const sigpipe_ignored k_as_orvik;

// Runs `command` with its standard error watched, this process's standard output and error
// sent to files of `dir`; returns the status and leaves what `watch` got in `watched`.
int run_watched(const temp_dir& dir, const std::string& command, std::string& watched, int error_fd = -1) {
  const int out = ::open((dir.path + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err =
      error_fd >= 0 ? error_fd : ::open((dir.path + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int status = -1;
  {
    const scoped_descriptor out_redirected(STDOUT_FILENO, out), err_redirected(STDERR_FILENO, err);
    status =
        driver::run_shell_command_watching_errors(command, [&watched](std::string_view bytes) { watched += bytes; });
  }
  ::close(out);
  if (error_fd < 0) ::close(err);
  return status;
}

TEST(RunShellCommandWatchingErrors, EveryByteCopiedAndWatchedStandardOutputLeftAlone) {
  const temp_dir dir;
  // Binary bytes, a NUL, a long line and a last line without its line end, in several writes.
  const std::string command =
      "printf 'out\\n'; printf 'p.adb:1:2: error: x\\n\\000\\377\\001' >&2; head -c 300000 /dev/zero | tr '\\0' e >&2; "
      "printf '\\nlast' >&2; exit 3";
  std::string watched;
  EXPECT_EQ(run_watched(dir, command, watched), 3);
  const std::string expected = std::string("p.adb:1:2: error: x\n\0\377\001", 23) + std::string(300000, 'e') + "\nlast";
  EXPECT_EQ(watched, expected);
  EXPECT_EQ(read_file(dir.path + "/err"), expected);
  EXPECT_EQ(read_file(dir.path + "/out"), "out\n");
}

TEST(RunShellCommandWatchingErrors, AFailingStandardErrorLosesTheCopyNotTheRun) {
  const temp_dir dir;
  const std::string command = "head -c 200000 /dev/zero | tr '\\0' e >&2; exit 5";
  const std::string expected(200000, 'e');
  // A full disk.
  {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    std::string watched;
    EXPECT_EQ(run_watched(dir, command, watched, full), 5);
    EXPECT_EQ(watched, expected);
    ::close(full);
  }
  // A pipe nobody reads any more.
  {
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    ::close(ends[0]);
    std::string watched;
    EXPECT_EQ(run_watched(dir, command, watched, ends[1]), 5);
    EXPECT_EQ(watched, expected);
    ::close(ends[1]);
  }
}

TEST(RunShellCommandWatchingErrors, AProcessLeftBehindThatKeepsWritingHoldsTheRunOnlySoLong) {
  const temp_dir dir;
  // Once the shell has gone, its child goes on writing, without pause or a byte at a time, never
  // quiet for 200 ms: the copy stops k_error_copy_bound after the shell's end, and the child,
  // meeting the closed pipe, ends.
  const struct {
    std::string label, writer;
  } cases[] = {
      {"pouring", "while :; do echo still here; done"},
      {"trickling", "while :; do echo still here; sleep 0.1; done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string watched;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run_watched(dir, "(" + c.writer + ") >&2 & sleep 0.1; exit 2", watched), 2);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    std::printf("  a writer left behind, %s: the run ended after %lld ms, %zu bytes copied\n", c.label.c_str(),
                static_cast<long long>(elapsed.count()), watched.size());
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_TRUE(watched.starts_with("still here\n"));
  }
}

}  // namespace
