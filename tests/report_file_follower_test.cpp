/*
 * Tests file_follower, which reads a log as it grows. start_following opens a path, or "-" for
 * standard input, and returns an error text that is empty on success. Each follow_lines call
 * passes the whole lines written since the last call to a callback, with a flag that is false for
 * a line over k_max_line, and returns an error text. Across a rename it finishes the old file and
 * then reads the new one from its start; after a truncation it starts over. stop_following is
 * called even after a failed start.
 */
#include "report/file_follower.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

// Appends `text` to the file at `path`, as a log's writer does.
void append(const std::string& path, const std::string& text) {
  // Binary append, and the temporary stream closes at the end of the statement, so the bytes are
  // in the file before the next follow_lines call.
  std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// One call of `follow_lines`: the lines it passed, each followed by "|" (or "<cut>|"), or the error.
std::string next_lines(report::file_follower& f) {
  std::string out;
  std::uint64_t bytes = 0;
  const std::string error = report::follow_lines(
      f,
      [&](std::string_view line, bool whole) {
        out += whole ? std::string(line) : "<cut>";
        out += '|';
      },
      bytes);
  return error.empty() ? out : "error: " + error;
}

// A step of a followed log's life: what is done to it, then the lines the next call must pass.
struct step {
  // "append"; "rename": append, rename to log.1, a new log holding "new\n"; "truncate"; "append-old": to log.1.
  const char* action;
  std::string text;  // appended
  std::string expected;
};

TEST(FileFollower, LinesAsTheyComeThroughRotationsTruncationsAndPartialLines) {
  const std::string too_long(report::k_max_line + 10, 'x');
  const struct {
    std::string label, start;
    std::vector<step> steps;
  } cases[] = {
      {"lines appended come once, in order",
       "a\nb\n",
       {{"append", "", "a|b|"}, {"append", "c\n", "c|"}, {"append", "", ""}, {"append", "d\ne\n", "d|e|"}}},
      {"a line without its end waits for it, however it is cut",
       "a\nb",
       {{"append", "", "a|"},
        {"append", "c", ""},
        {"append", "d\ne", "bcd|"},
        {"append", "\n", "e|"},
        {"append", "\r\n", "\r|"}}},
      {"renamed away: the rest of the old file, then the new one from its start",
       "a\n",
       {{"append", "", "a|"}, {"append", "b\n", "b|"}, {"rename", "c\n", "c|new|"}, {"append", "d\n", "d|"}}},
      {"renamed away with lines not read yet and a line cut, the old file still written",
       "a\n",
       {{"append", "", "a|"},
        {"rename", "b\nhal", "b|new|"},
        {"append-old", "f\n", "half|"},
        {"append", "more\n", "more|"},
        {"rename", "third\n", "third|new|"},
        {"append-old", "fourth\n", "fourth|"}}},
      {"truncated in place after a copy: read from its start again",
       "a\nb\n",
       {{"append", "", "a|b|"}, {"truncate", "", ""}, {"append", "c\n", "c|"}, {"append", "d\n", "d|"}}},
      {"truncated while a line waited: the half line is dropped",
       "a\nbb",
       {{"append", "", "a|"}, {"truncate", "", ""}, {"append", "c\n", "c|"}}},
      {"a line longer than the limit is passed as cut when its end comes",
       "a\n",
       {{"append", "", "a|"}, {"append", too_long, ""}, {"append", "\nz\n", "<cut>|z|"}}},
  };
  // Traces: "a\nb" followed by "c" passes only a, since b and c wait for their end, and "d\ne"
  // then passes bcd. "\r\n" passes "\r", since only the newline ends a line. In the fourth case,
  // the cut "hal" and the "f\n" written to log.1 after the rename come out as half. After a second
  // rename, "fourth" is read from the file renamed last.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const test_support::temp_dir dir;
    const std::string log = dir.write("log", c.start);
    report::file_follower f;
    ASSERT_EQ(report::start_following(f, log), "");
    for (const step& s : c.steps) {
      const std::string action = s.action;
      if (action == "append") {
        append(log, s.text);
      } else if (action == "append-old") {
        append(log + ".1", s.text);
      } else if (action == "rename") {
        append(log, s.text);
        ASSERT_EQ(std::rename(log.c_str(), (log + ".1").c_str()), 0);
        append(log, "new\n");
      } else {
        // The remaining action, truncate, empties the log in place and drops any half line that
        // waited.
        ASSERT_EQ(::truncate(log.c_str(), 0), 0);
      }
      EXPECT_EQ(next_lines(f), s.expected) << "after " << action << " '" << s.text.substr(0, 20) << "'";
    }
    report::stop_following(f);
  }
}

TEST(FileFollower, AMissingNameWaitsForItsNewFile) {
  const test_support::temp_dir dir;
  const std::string log = dir.write("log", "a\n");
  report::file_follower f;
  ASSERT_EQ(report::start_following(f, log), "");
  EXPECT_EQ(next_lines(f), "a|");
  ASSERT_EQ(std::rename(log.c_str(), (log + ".1").c_str()), 0);
  append(log + ".1", "b\n");
  EXPECT_EQ(next_lines(f), "b|");
  // log.1 is done and log does not exist yet, so the call gives nothing and no error.
  EXPECT_EQ(next_lines(f), "");
  append(log, "c\n");
  EXPECT_EQ(next_lines(f), "c|");
  report::stop_following(f);
}

TEST(FileFollower, RefusesWhatCannotBeFollowed) {
  const test_support::temp_dir dir;
  const std::string gz = dir.write("log.gz", "");
  ASSERT_EQ(::mkfifo((dir.path + "/fifo").c_str(), 0600), 0);
  const struct {
    std::string path, error_part;
  } cases[] = {
      {gz, "compressed"},
      {dir.path + "/none", "No such file"},
      {dir.path, "directory"},
      {dir.path + "/fifo", "FIFO"},
  };
  for (const auto& c : cases) {
    report::file_follower f;
    const std::string error = report::start_following(f, c.path);
    // Each error must name its reason: a .gz name, a missing file, a directory or a FIFO.
    EXPECT_NE(error.find(c.error_part), std::string::npos) << c.path << ": " << error;
    report::stop_following(f);
  }
}

TEST(FileFollower, StandardInputAsAPipeNeverWaits) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_EQ(::dup2(pipe_fds[0], STDIN_FILENO), STDIN_FILENO);
  report::file_follower f;
  ASSERT_EQ(report::start_following(f, "-"), "");
  // The pipe is empty, so the call must return with nothing rather than block.
  EXPECT_EQ(next_lines(f), "");
  ASSERT_EQ(::write(pipe_fds[1], "a\nb", 3), 3);
  EXPECT_EQ(next_lines(f), "a|");
  ASSERT_EQ(::write(pipe_fds[1], "\n", 1), 1);
  EXPECT_EQ(next_lines(f), "b|");
  ::close(pipe_fds[1]);
  // After the writer closes, the end of input gives no lines and no error.
  EXPECT_EQ(next_lines(f), "");
  report::stop_following(f);
  // Puts the saved standard input back so later tests read the real one.
  ASSERT_EQ(::dup2(saved, STDIN_FILENO), STDIN_FILENO);
  ::close(saved);
  ::close(pipe_fds[0]);
}

}  // namespace
