#pragma once

// Runs a piece of test code in a child process, for the paths that end the program.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace test_support {

// How a child ended and what it wrote.
struct child_outcome {
  int status = -1;  // exit status, or -1 when the child did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

inline std::string read_all(std::FILE* file) {
  std::string text;
  std::rewind(file);
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  std::fclose(file);
  return text;
}

// Runs `body` in a forked child whose standard output and error go to temporary files; the child
// exits with status 0 when `body` returns.
inline child_outcome run_in_child(const std::function<void()>& body) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  child_outcome outcome;
  if (out == nullptr || err == nullptr) return outcome;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    body();
    std::exit(0);
  }
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) outcome.status = WEXITSTATUS(wstatus);
  outcome.out = read_all(out);
  outcome.err = read_all(err);
  return outcome;
}

}  // namespace test_support
