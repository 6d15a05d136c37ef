/*
 * Tests the text of one build's usage-log line and the writers that append it. run_record joins
 * five fields, each followed by '#'. build_entry_start adds the source path, size and actor list
 * up to the two dots, and build_entry_end adds the result and the line feed, so one line can be
 * written in two halves. dlog echoes a message to stdout with a line feed and passes it to the
 * writer without one. open_log returns a writer that appends texts unchanged to a file.
 */
#include "driver/usage_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

using test_support::read_file;
using test_support::temp_dir;

// Fields are not escaped: a '#' inside the login stays as it is, and an empty stamp or login
// leaves two adjacent '#'.
TEST(RunRecord, FiveFieldsEachFollowedByHash) {
  const struct {
    std::int64_t time_offset;
    std::string date_stamp, groupe, login;
    long long uid;
    std::string expected;
  } cases[] = {
      {513950800, "2024-03-07--09:05:00", "C", "alice", 1000, "513950800#2024-03-07--09:05:00#C#alice#1000#"},
      {-42, "2007-11-23--20:57:38", "Zinconnus", "a#b", 0, "-42#2007-11-23--20:57:38#Zinconnus#a#b#0#"},
      {0, "", "S", "", 4294967294LL, "0##S##4294967294#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(driver::run_record(c.time_offset, c.date_stamp, c.groupe, c.login, c.uid), c.expected);
  }
}

// The path is directory, '/', then source even when the directory is "/", which gives "//x.adb".
// Actors are joined with ", " in their given order with duplicates kept, an empty list leaves two
// spaces before the dots, and a size of -1 is printed as is.
TEST(BuildEntry, FirstHalfUpToTheTwoDots) {
  const std::string record = "7#2024-03-07--09:05:00#C#alice#1000#";
  const struct {
    std::string label, directory, source;
    long long size;
    std::vector<std::string> actors;
    std::string expected;
  } cases[] = {
      {"no actors",
       "/home/alice/tp1",
       "tp1.adb",
       512,
       {},
       record + " compile /home/alice/tp1/tp1.adb (512 bytes)  .. "},
      {"one actor",
       "/home/alice/tp 2",
       "jeu.adb",
       0,
       {"ecran"},
       record + " compile /home/alice/tp 2/jeu.adb (0 bytes) ecran .. "},
      {"several actors in order",
       "/",
       "x.adb",
       9,
       {"image", "ecran", "image"},
       record + " compile //x.adb (9 bytes) image, ecran, image .. "},
      {"size unknown", "/d", "y.adb", -1, {}, record + " compile /d/y.adb (-1 bytes)  .. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(driver::build_entry_start(record, c.directory, c.source, c.size, c.actors), c.expected);
  }
}

// Status 0 gives "*OK*", and any other status gives "*ERREUR*" followed by the number; each ends
// with a line feed.
TEST(BuildEntry, SecondHalfFromTheExitStatus) {
  const struct {
    int status;
    std::string expected;
  } cases[] = {{0, "  *OK*\n"}, {4, "  *ERREUR* 4\n"}, {1, "  *ERREUR* 1\n"}, {255, "  *ERREUR* 255\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(driver::build_entry_end(c.status), c.expected);
  }
}

TEST(Dlog, ShowsWithLineEndAndLogsWithout) {
  std::vector<std::string> calls;
  // Keeps every text the writer receives, so it can be compared with what reached stdout.
  const driver::log_writer capture = [&calls](std::string_view text) { calls.emplace_back(text); };
  testing::internal::CaptureStdout();
  driver::dlog(capture, "abc");
  driver::dlog(capture, "");
  driver::dlog(capture,
               "d\xc3\xa9"
               "f");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "abc\n\nd\xc3\xa9"
            "f\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"abc", "",
                                             "d\xc3\xa9"
                                             "f"}));
}

// Texts are appended with nothing added between them, so an empty write changes nothing. A second
// writer opened on the same path appends after the first. The space and quotes in the file name
// show the path is used as is.
TEST(OpenLog, AppendsTextsExactlyAfterWhatIsThere) {
  const temp_dir dir;
  const std::string path = dir.path + "/usage \"log\"";
  { std::ofstream(path) << "earlier build\n"; }
  const driver::log_writer log_write = driver::open_log(path);
  testing::internal::CaptureStdout();
  driver::dlog(log_write, "abc");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "abc\n");
  log_write("def");
  log_write("");
  log_write("12#x#C#bob#7# compile /d/a.adb (3 bytes)  .. ");
  EXPECT_EQ(read_file(path), "earlier build\nabcdef12#x#C#bob#7# compile /d/a.adb (3 bytes)  .. ");
  // A second writer on the same file, as another build would have, appends too.
  driver::open_log(path)("  *OK*\n");
  EXPECT_EQ(read_file(path), "earlier build\nabcdef12#x#C#bob#7# compile /d/a.adb (3 bytes)  ..   *OK*\n");
}

// Unlike open_shared_file, a newly created log gets 0666 minus the umask, so 022 gives 0644 and
// 027 gives 0640. Writing "one" confirms the file was created and holds only that text.
TEST(OpenLog, CreatesAMissingLogWithModeLessUmask) {
  const temp_dir dir;
  const struct {
    mode_t umask;
    mode_t expected;
  } cases[] = {{0, 0666}, {022, 0644}, {027, 0640}};
  for (const auto& c : cases) {
    SCOPED_TRACE("umask " + std::to_string(c.umask));
    const std::string path = dir.path + "/usage" + std::to_string(c.umask) + ".log";
    const mode_t old = ::umask(c.umask);
    const driver::log_writer log_write = driver::open_log(path);
    ::umask(old);
    log_write("one");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
    EXPECT_EQ(read_file(path), "one");
  }
}

}  // namespace
