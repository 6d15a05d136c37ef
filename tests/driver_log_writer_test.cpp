/*
 * Tests how a build's log entry is made and where it is written. build_entry joins an escaped
 * head, the actor names, the exit status and an optional length limit into one line.
 * log_build_entry hands a log_writer that line in one call, preceded by a compiler error line when
 * one is given. show_and_log prints a text as written and logs it escaped. open_log gives a writer
 * that appends to a file, and open_syslog_log one that sends each line as a syslog record, read
 * back here by a receiver.
 */
#include "driver/log_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "syslog_receiver.h"
#include "test_files.h"
#include "usage_log/write.h"

namespace {

using test_support::read_file;
using test_support::receiver;
using test_support::temp_dir;

// An entry is the head, then the names joined by ", ", then " ..   ", then "*OK*" for status 0 or
// "*ERREUR*" and the status otherwise, then a line feed. Control bytes become decimal escapes,
// while UTF-8 and '#' in the head are kept. The limit excludes the line feed: "H ecran, son ..
// *OK*" is 22 bytes, so at 21 the list is cut after "ecran" and " ..." is added, giving 21.
TEST(BuildEntry, OneWholeLineWithTheOutcome) {
  const std::string head = "7#2024-03-07--09:05:00#C#alice#1000# compile /home/alice/tp1/tp1.adb (512 bytes) ";
  // npos means no limit, which is what log_text_limit returns for a file log.
  const std::size_t unlimited = std::string::npos;
  const struct {
    std::string label, head;
    std::vector<std::string> actors;
    int status;
    std::size_t max_text;
    std::string expected;
  } cases[] = {
      {"success, no actors: two blanks before the dots", head, {}, 0, unlimited, head + " ..   *OK*\n"},
      {"compile error", head, {"ecran"}, 4, unlimited, head + "ecran ..   *ERREUR* 4\n"},
      {"status 1, actors in order with duplicates",
       head,
       {"image", "ecran", "image"},
       1,
       unlimited,
       head + "image, ecran, image ..   *ERREUR* 1\n"},
      {"shell killed by a signal", head, {}, 255, unlimited, head + " ..   *ERREUR* 255\n"},
      {"no process could be started", head, {}, 99, unlimited, head + " ..   *ERREUR* 99\n"},
      {"a line end in the login cannot forge a second line",
       "7#d#C#bob\n601251999#d#A#victim#1000# compile /x/y.adb (1 bytes) ",
       {},
       0,
       unlimited,
       "7#d#C#bob\\n601251999#d#A#victim#1000# compile /x/y.adb (1 bytes)  ..   *OK*\n"},
      {"controls in a ready-made head escaped, its UTF-8 and its separators kept",
       "7#d#C#b#1# compile /h/t\x01\xc3\xa9#\r/p.adb (1 bytes) ",
       {"ecran"},
       2,
       unlimited,
       "7#d#C#b#1# compile /h/t\\001\xc3\xa9#\\r/p.adb (1 bytes) ecran ..   *ERREUR* 2\n"},
      {"a control byte in an actor escaped", "H ", {"ecran", "so\x01n"}, 0, unlimited, "H ecran, so\\001n ..   *OK*\n"},
      {"the limit exactly reached: nothing cut", "H ", {"ecran", "son"}, 0, 22, "H ecran, son ..   *OK*\n"},
      {"one byte over the limit: the list cut after a whole name",
       "H ",
       {"ecran", "son"},
       0,
       21,
       "H ecran ... ..   *OK*\n"},
      {"the limit counts the escaped head", "\x01 ", {"ecran", "son"}, 0, 24, "\\001 ecran ... ..   *OK*\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(usage_log::build_entry(c.head, analysis::name_list(c.actors), c.status, c.max_text), c.expected);
    // Written to the log, made in the actors' own buffer when nothing is cut or escaped.
    std::vector<std::string> written;
    driver::log_build_entry([&written](std::string_view text) { written.emplace_back(text); }, c.head,
                            analysis::name_list(c.actors), c.status, c.max_text);
    EXPECT_EQ(written, std::vector<std::string>{c.expected});
  }
}

// The error line is the head with "compile" replaced by "erreur", then "file:line:column", the
// error count and the message, and it is never cut. In the last case the full list needs 33 bytes
// after the head and "ecran, image ..." needs 32, both over 28, so only "ecran ..." fits.
TEST(BuildEntry, TheCompilerErrorLineFirstInTheSameWrite) {
  const std::string head = "7#2024-03-07--09:05:00#C#alice#1000# compile /home/alice/td3/p.adb (512 bytes) ";
  const std::string error_line = "7#2024-03-07--09:05:00#C#alice#1000# erreur /home/alice/td3/p.adb (512 bytes) ";
  const usage_log::compiler_error error{"p.adb", "5", "29", 3, "\"Y\" is undefined"};
  const struct {
    std::string label;
    std::vector<std::string> actors;
    std::size_t max_text;
    std::string expected;
  } cases[] = {
      {"the file log, made in the actors' buffer",
       {"ecran", "image"},
       std::string::npos,
       error_line + "p.adb:5:29 3 \"Y\" is undefined\n" + head + "ecran, image ..   *ERREUR* 4\n"},
      {"no actors",
       {},
       std::string::npos,
       error_line + "p.adb:5:29 3 \"Y\" is undefined\n" + head + " ..   *ERREUR* 4\n"},
      {"an actor to escape",
       {"so\x01n"},
       std::string::npos,
       error_line + "p.adb:5:29 3 \"Y\" is undefined\n" + head + "so\\001n ..   *ERREUR* 4\n"},
      {"through syslog, room enough",
       {"ecran"},
       usage_log::k_syslog_max_text,
       error_line + "p.adb:5:29 3 \"Y\" is undefined\n" + head + "ecran ..   *ERREUR* 4\n"},
      // The error line is the head, one byte shorter, and 29 bytes: exactly the limit.
      {"through syslog, the actors cut: the error line unchanged",
       {"ecran", "image", "son"},
       head.size() + 28,
       error_line + "p.adb:5:29 3 \"Y\" is undefined\n" + head + "ecran ... ..   *ERREUR* 4\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> written;
    driver::log_build_entry([&written](std::string_view text) { written.emplace_back(text); }, head,
                            analysis::name_list(c.actors), 4, c.max_text, &error);
    EXPECT_EQ(written, std::vector<std::string>{c.expected});
    // The direct builder must produce exactly what the single write received.
    EXPECT_EQ(usage_log::compiler_error_and_build_entry(head, error, analysis::name_list(c.actors), 4, c.max_text),
              c.expected);
  }
}

TEST(BuildEntry, TheFileLogIsNeverCut) {
  // On a site whose log is the file, however many actors a program names, all are logged.
  ASSERT_EQ(driver::log_text_limit(), std::string::npos);
  const std::vector<std::string> actors(5000, "ecran");
  const std::string line = usage_log::build_entry("h ", analysis::name_list(actors), 0, driver::log_text_limit());
  // That is a 2-byte head, 5,000 names of 5 bytes, 4,999 separators of 2 bytes, the 10 bytes of "
  // ..   *OK*" and the line feed: 35,011 bytes, none of them dropped.
  EXPECT_EQ(line.size(), 2 + 5000 * 5 + 4999 * 2 + 10 + 1);
}

// Standard output gets each text unchanged plus a line feed. The writer gets the same text with
// inner line feeds escaped as \n, so each call logs one line, and an empty text logs just "\n".
TEST(Dlog, ShowsTheTextUnchangedAndLogsItAsOneEscapedLine) {
  std::vector<std::string> calls;
  const driver::log_writer capture = [&calls](std::string_view text) { calls.emplace_back(text); };
  testing::internal::CaptureStdout();
  driver::show_and_log(capture, "abc");
  driver::show_and_log(capture, "");
  driver::show_and_log(capture,
                       "d\xc3\xa9"
                       "f");
  driver::show_and_log(capture, "Erreur avec la commande cd td\n3");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "abc\n\nd\xc3\xa9"
            "f\nErreur avec la commande cd td\n3\n");
  EXPECT_EQ(calls, (std::vector<std::string>{"abc\n", "\n",
                                             "d\xc3\xa9"
                                             "f\n",
                                             "Erreur avec la commande cd td\\n3\n"}));
}

// The path contains a blank and quotes. An empty write adds nothing, and a writer opened later
// appends after the first one's output.
TEST(OpenLog, AppendsEachTextAfterWhatIsThere) {
  const temp_dir dir;
  const std::string path = dir.path + "/usage \"log\"";
  { std::ofstream(path) << "earlier build\n"; }
  const driver::log_writer log_write = driver::open_log(path);
  testing::internal::CaptureStdout();
  driver::show_and_log(log_write, "abc");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "abc\n");
  log_write("def\n");
  log_write("");
  const std::string entry =
      usage_log::build_entry("12#x#C#bob#7# compile /d/a.adb (3 bytes) ", analysis::name_list{}, 0);
  log_write(entry);
  EXPECT_EQ(read_file(path), "earlier build\nabc\ndef\n" + entry);
  // A second writer on the same file, as another build would have, appends too.
  driver::open_log(path)("second\n");
  EXPECT_EQ(read_file(path), "earlier build\nabc\ndef\n" + entry + "second\n");
}

TEST(OpenLog, CreatesAMissingLogWritableByEveryone) {
  const temp_dir dir;
  // The umask is in force only while open_log runs, yet the file must end up 0666 under each of 0,
  // 022 and 027.
  for (const mode_t mask : {0, 022, 027}) {
    SCOPED_TRACE("umask " + std::to_string(mask));
    const std::string path = dir.path + "/usage" + std::to_string(mask) + ".log";
    const mode_t old = ::umask(mask);
    const driver::log_writer log_write = driver::open_log(path);
    ::umask(old);
    log_write("one\n");
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(read_file(path), "one\n");
  }
}

// `record` without its time stamp: "<PRI>orvik[PID]: text".
std::string without_time(const std::string& record) {
  const std::size_t pri_end = record.find('>');
  if (pri_end == std::string::npos || record.size() < pri_end + 17) return record;
  return record.substr(0, pri_end + 1) + record.substr(pri_end + 17);
}

TEST(OpenSyslogLog, EachLineOneRecordAtInfo) {
  const temp_dir dir;
  const driver::syslog_target target{dir.path + "/log", 19};
  const receiver daemon(target.socket_path);
  const driver::log_writer log_write = driver::open_syslog_log(target);
  testing::internal::CaptureStdout();
  driver::show_and_log(log_write, "*** Erreur d'invocation de ORVIK.");
  driver::show_and_log(log_write, "Erreur avec la commande cd td\n3");
  (void)testing::internal::GetCapturedStdout();
  log_write(usage_log::build_entry("12#x#C#bob#7# compile /d/a.adb (3 bytes) ", analysis::name_list{"ecran"}, 4));
  log_write("two\nlines\n");
  log_write("");
  const std::string header = "<158>orvik[" + std::to_string(::getpid()) + "]: ";
  const std::vector<std::string> expected = {
      header + "*** Erreur d'invocation de ORVIK.",
      header + "Erreur avec la commande cd td\\n3",
      header + "12#x#C#bob#7# compile /d/a.adb (3 bytes) ecran ..   *ERREUR* 4",
      header + "two",
      header + "lines",
      "<none>",
  };
  for (const std::string& record : expected) {
    SCOPED_TRACE(record);
    EXPECT_EQ(without_time(daemon.next()), record);
  }
}

// Each refusal fits its name, if it has one, into a fixed message. Standard output shows the name
// as typed. The log escapes '#' as \035 and a line feed as \n, so a name can neither add a field
// separator nor start a new entry.
TEST(Dlog, ARefusalIsShownAsWrittenAndLoggedWithItsNameEscaped) {
  std::vector<std::string> calls;
  const driver::log_writer capture = [&calls](std::string_view text) { calls.emplace_back(text); };
  testing::internal::CaptureStdout();
  driver::show_and_log(capture, usage_log::refusal::directory, "td#3\n/x");
  driver::show_and_log(capture, usage_log::refusal::source_name, "a#b.txt");
  driver::show_and_log(capture, usage_log::refusal::invocation);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Erreur avec la commande cd td#3\n/x\n"
            "*** Erreur : Le nom du fichier source 'a#b.txt' devrait se terminer par .adb\n"
            "*** Erreur d'invocation de ORVIK.\n");
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "Erreur avec la commande cd td\\0353\\n/x\n",
                       "*** Erreur : Le nom du fichier source 'a\\035b.txt' devrait se terminer par .adb\n",
                       "*** Erreur d'invocation de ORVIK.\n",
                   }));
}

}  // namespace
