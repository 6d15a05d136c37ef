#include "driver/incident.h"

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

TEST(EscapeIncidentText, ByteByByte) {
  const struct {
    std::string label, text, expected;
  } cases[] = {
      {"printable ASCII unchanged", " !#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}~", " !#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}~"},
      {"double quote and backslash unchanged", R"(Sys_error("a\b"))", R"(Sys_error("a\b"))"},
      {"four named controls", "a\nb\tc\rd\be", R"(a\nb\tc\rd\be)"},
      {"NUL", std::string("a\0b", 3), R"(a\000b)"},
      {"other controls", "\x01\x07\x0b\x0c\x1b\x1f", R"(\001\007\011\012\027\031)"},
      {"DEL and top byte", "\x7f\xff", R"(\127\255)"},
      {"UTF-8 e acute", "\xc3\xa9", R"(\195\169)"},
      {"digits after an escape stay digits",
       "\x01"
       "23",
       R"(\00123)"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(driver::escape_incident_text(c.text), c.expected);
  }
}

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

TEST(AppendIncidentLine, CreatesTheFileWithModeLessUmask) {
  const temp_dir dir;
  const struct {
    mode_t umask;
    mode_t expected;
  } cases[] = {{0, 0666}, {022, 0644}, {077, 0600}};
  for (const auto& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.umask));
    const std::string path = dir.path + "/bigpb" + std::to_string(c.umask);
    const mode_t old = ::umask(c.umask);
    driver::append_incident_line(path, "x  :  y\n");
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_EQ(read_file(path), "x  :  y\n");
  }
}

TEST(AppendIncidentLine, IgnoresFailures) {
  const temp_dir dir;
  const struct {
    std::string label, path;
  } cases[] = {
      {"a directory", dir.path},
      {"inside a missing directory", dir.path + "/missing/bigpb"},
      {"empty name", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(driver::append_incident_line(c.path, "lost\n"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  EXPECT_EQ(::access((dir.path + "/missing").c_str(), F_OK), -1);
}

}  // namespace
