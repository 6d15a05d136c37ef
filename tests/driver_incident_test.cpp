/*
 * Tests the incident line and how it is added to a file. incident_line joins the message, the
 * separator "  :  ", the failure and one line feed. append_incident_line adds text at the end of a
 * file. It creates a missing file with mode 0666 whatever the umask, leaves an existing file's
 * mode alone, and swallows failures with no output or exception.
 */
#include "driver/incident.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "test_files.h"

namespace {

using test_support::read_file;
using test_support::temp_dir;

// In both parts, non-ASCII bytes and line feeds are escaped: é's bytes 0xC3 0xA9 become \195\169
// in decimal, and a line feed becomes \n, so the result stays one line. With both parts empty,
// only the separator and the line feed remain.
TEST(IncidentLine, MessageSeparatorFailureAndOneLineFeed) {
  const struct {
    std::string label, failure, message, expected;
  } cases[] = {
      {"log cannot be opened", R"(Sys_error("/var/log/orvik log: Permission denied"))",
       "Impossible d'ouvrir /var/log/orvik log",
       "Impossible d'ouvrir /var/log/orvik log  :  Sys_error(\"/var/log/orvik log: Permission denied\")\n"},
      {"log write failed", R"(Sys_error("/dev/full: No space left on device"))",
       "Le log dans /dev/full a \xc3\xa9"
       "chou\xc3\xa9",
       "Le log dans /dev/full a \\195\\169chou\\195\\169  :  Sys_error(\"/dev/full: No space left on device\")\n"},
      {"line ends inside stay on the line", "two\nlines", "_ARGH_", "_ARGH_  :  two\\nlines\n"},
      {"empty parts", "", "", "  :  \n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(driver::incident_line(c.failure, c.message), c.expected);
  }
}

TEST(AppendIncidentLine, AppendsToWhatIsThere) {
  const temp_dir dir;
  const std::string path = dir.path + "/big pb";
  { std::ofstream(path) << "earlier line\n"; }
  driver::append_incident_line(path, "first\n");
  driver::append_incident_line(path, "second \"quoted\" \\ line\n");
  EXPECT_EQ(read_file(path), "earlier line\nfirst\nsecond \"quoted\" \\ line\n");
}

TEST(AppendIncidentLine, CreatesTheFileWritableByEveryoneWhateverTheUmask) {
  const temp_dir dir;
  // The umask is set just around the call and put back at once. Masking with 07777 drops the
  // file-type bits before the comparison with 0666.
  for (const mode_t mask : {0, 022, 077}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    const std::string path = dir.path + "/bigpb" + std::to_string(mask);
    const mode_t old = ::umask(mask);
    driver::append_incident_line(path, "x  :  y\n");
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(read_file(path), "x  :  y\n");
  }
}

TEST(AppendIncidentLine, AnExistingFileKeepsItsMode) {
  const temp_dir dir;
  const std::string path = dir.write("bigpb", "earlier\n");
  ASSERT_EQ(::chmod(path.c_str(), 0620), 0);
  driver::append_incident_line(path, "later\n");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0620u);
  EXPECT_EQ(read_file(path), "earlier\nlater\n");
}

// Each target fails in its own way, and the call must neither throw nor print. Afterwards the
// missing directory must still be absent, and the FIFO's reader must have received nothing.
TEST(AppendIncidentLine, IgnoresFailures) {
  const temp_dir dir;
  const struct {
    std::string label, path;
  } cases[] = {
      {"a directory", dir.path},
      {"inside a missing directory", dir.path + "/missing/bigpb"},
      {"empty name", ""},
      {"a FIFO nobody reads", dir.path + "/fifo"},
      {"a FIFO with a reader", dir.path + "/read-fifo"},
  };
  ASSERT_EQ(::mkfifo((dir.path + "/fifo").c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo((dir.path + "/read-fifo").c_str(), 0666), 0);
  // O_NONBLOCK lets open return without a writer, and makes the later read return instead of
  // waiting when nothing was written.
  const int reader = ::open((dir.path + "/read-fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(driver::append_incident_line(c.path, "lost\n"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  EXPECT_EQ(::access((dir.path + "/missing").c_str(), F_OK), -1);
  char byte;
  EXPECT_LE(::read(reader, &byte, 1), 0);  // nothing reached the FIFO's reader
  ::close(reader);
}

}  // namespace
