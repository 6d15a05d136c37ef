/*
 * Tests report::read_log, which hands each line of a log to a callback with a flag that is false
 * when the line was cut at k_max_line. It returns an error text, which is empty when the reading
 * succeeded. The cases cover line ends that fall across reads, gzip chosen by file name, a second
 * reading held to where a read_extent says the first stopped, and refusal of files that are not
 * regular.
 */
#include "report/log_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <future>
#include <string>

#include "test_files.h"

namespace {

// The lines read from `path`, each followed by "|" (or "<cut>|"), or the error.
std::string lines_of(const std::string& path) {
  std::string out;
  // A cut line is written as <cut>, so the cases check that it was flagged rather than which bytes
  // it kept.
  const std::string error = report::read_log(path, [&](std::string_view line, bool whole) {
    out += whole ? std::string(line) : "<cut>";
    out += '|';
  });
  // On an error the lines already read are dropped, so a case sees the error alone.
  return error.empty() ? out : "error: " + error;
}

TEST(ReadLog, LinesAcrossChunksLastLineAndLongLines) {
  const test_support::temp_dir dir;
  const std::string across(300 * 1024, 'a');  // longer than one read
  // This is one byte over the limit, the smallest length that should trigger the cut.
  const std::string too_long(report::k_max_line + 1, 'b');
  const struct {
    std::string label, content, expected;
  } cases[] = {
      {"empty file", "", ""},
      {"last line without line end", "x\ny", "x|y|"},
      {"empty lines kept", "\n\nx\n", "||x|"},
      {"a line longer than a chunk", "x\n" + across + "\ny\n", "x|" + across + "|y|"},
      {"a line longer than the limit is cut, the next is whole", too_long + "\nz\n" + too_long, "<cut>|z|<cut>|"},
      {"binary bytes", std::string("\0\r\xff\n", 4), std::string("\0\r\xff|", 4)},
  };
  // Every case writes the same file name, replacing the previous case's content.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(lines_of(dir.write("log", c.content)), c.expected);
  }
}

TEST(ReadLog, GzipWhenTheNameEndsInGz) {
  const test_support::temp_dir dir;
  // The 500000-byte line spans many reads of the decompressed stream, and the last line has no
  // line end.
  const std::string content = "first\nsecond\n" + std::string(500000, 'c') + "\nlast";
  const std::string gz = dir.path + "/usage.log.1.gz";
  gzFile out = gzopen(gz.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  gzwrite(out, content.data(), static_cast<unsigned>(content.size()));
  gzclose(out);
  EXPECT_EQ(lines_of(gz), "first|second|" + std::string(500000, 'c') + "|last|");
  // The same bytes under a name without .gz are read as they are.
  EXPECT_EQ(lines_of(dir.write("plain", "first\n")), "first|");
  // A file named .gz that is cut short is an error, not a silent half.
  const std::string whole = test_support::read_file(gz);
  // Keeping half of the compressed bytes ends the stream early, and that must come back as an
  // error.
  EXPECT_TRUE(lines_of(dir.write("cut.gz", whole.substr(0, whole.size() / 2))).starts_with("error: "));
}

TEST(ReadLog, ASecondReadingStopsWhereTheFirstDid) {
  const test_support::temp_dir dir;
  const std::string across(300 * 1024, 'a');
  const struct {
    std::string label, first, appended, expected;
  } cases[] = {
      {"lines appended since", "x\ny\n", "z\n", "x|y|"},
      {"a line being written when first read", "x\ny", "z\n", "x|y|"},
      {"past a chunk", "x\n" + across + "\n", across + "\n", "x|" + across + "|"},
      {"nothing appended", "x\n", "", "x|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = dir.write("log", c.first);
    report::read_extent first;
    ASSERT_EQ(report::read_log(
                  path, [](std::string_view, bool) {}, first),
              "");
    // read counts every byte, including a last line that has no line end.
    EXPECT_EQ(first.read, c.first.size());
    dir.write("log", c.first + c.appended);
    // The first member is set to what the first reading consumed, and after the second reading
    // read equals it even though the file grew. For x\ny followed by z\n, the first reading
    // consumes 3 bytes, so the second stops after y and reports y, not yz.
    report::read_extent second{first.read, 0};
    std::string out;
    const std::string error = report::read_log(
        path, [&](std::string_view line, bool) { out += std::string(line) + "|"; }, second);
    EXPECT_EQ(error, "");
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(second.read, first.read);
  }
}

TEST(ReadLog, UnreadableLogsSayWhy) {
  const test_support::temp_dir dir;
  // The expected texts are the system's error messages for ENOENT and EISDIR.
  EXPECT_EQ(lines_of(dir.path + "/missing"), "error: No such file or directory");
  EXPECT_EQ(lines_of(dir.path), "error: Is a directory");
}

// A log that is not a regular file might never end: it is refused, and at once, without waiting on
// a FIFO for a writer that may never come.
TEST(ReadLog, StreamsThatMayNeverEndAreRefusedAtOnce) {
  const test_support::temp_dir dir;
  ASSERT_EQ(::mkfifo((dir.path + "/fifo").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("fifo", (dir.path + "/fifo-link").c_str()), 0);
  // A FIFO whose name ends in .gz must be refused as a FIFO before any gzip reading starts.
  ASSERT_EQ(::mkfifo((dir.path + "/fifo.gz").c_str(), 0644), 0);
  const std::string fifo = "error: a FIFO, not a regular file (to read it, name - and redirect standard input from it)";
  const struct {
    std::string path, expected;
  } cases[] = {
      {dir.path + "/fifo", fifo},
      {dir.path + "/fifo-link", fifo},
      {dir.path + "/fifo.gz", fifo},
      {"/dev/zero", "error: a character device, not a regular file"},
      {"/dev/null", "error: a character device, not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // The read runs on its own thread, so a reader blocked in open cannot hang the test past the
    // 10 second wait.
    auto result = std::async(std::launch::async, [&c] { return lines_of(c.path); });
    if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Let the stuck reader go before failing.
      const int writer = ::open(c.path.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
      ADD_FAILURE() << "the read did not end";
    }
    // get waits for the task to end, so the case finishes only after the reader has returned.
    EXPECT_EQ(result.get(), c.expected);
  }
}

}  // namespace
