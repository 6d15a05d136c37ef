/*
 * Checks the values that describe one run: the group letter read from a group file's second line,
 * the login from USER or the system, the working directory, the time offset and the local date
 * stamp, and compute_run_context, which gathers them from HOME, USER, TZ and the clock. scoped_env
 * and scoped_cwd change process-wide state for one scope only, and their destructors restore the
 * outer value. Local-time results depend on TZ only after tzset has been called. time_offset_of
 * and date_stamp_of are checked first because the last test uses them to bound what
 * compute_run_context reads from the live clock.
 */
#include "driver/run_context.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "test_files.h"

namespace {

using test_support::scoped_cwd;
using test_support::temp_dir;

// Whether `text` has the shape `shape`, where 'd' stands for any decimal digit.
bool has_shape(const std::string& text, std::string_view shape) {
  // A length mismatch returns before any indexing, so the loop can read text at each of shape's
  // positions without a bounds check.
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i)
    if (shape[i] == 'd' ? text[i] < '0' || text[i] > '9' : text[i] != shape[i]) return false;
  return true;
}

// Sets or unsets one environment variable for the scope, restoring it afterwards.
struct scoped_env {
  std::string name;
  // Stays empty when the variable was unset before, so the destructor unsets it again instead of
  // setting it to an empty string.
  std::optional<std::string> saved;
  scoped_env(const char* var, std::optional<std::string> value) : name(var) {
    // The pointer from getenv may not survive the setenv below, so its text is copied into saved
    // before the variable changes.
    if (const char* old = std::getenv(var)) saved = old;
    if (value)
      ::setenv(var, value->c_str(), 1);
    else
      ::unsetenv(var);
  }
  ~scoped_env() {
    if (saved)
      ::setenv(name.c_str(), saved->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
};

// find_group accepts exactly one letter of the listed set, in either case, and returns it
// upper-cased. Letters outside the set, the empty text and any extra byte (a space, a CR or an
// embedded NUL) all give nullopt.
TEST(TrouveGroupe, MatchesWholeTextIgnoringAsciiCase) {
  const struct {
    std::string text;
    std::optional<std::string> expected;
  } cases[] = {
      {"c", "C"},
      {"C", "C"},
      {"b", "B"},
      {"z", "Z"},
      {"Z", "Z"},
      {"a", "A"},
      {"k", "K"},
      {"m", "M"},
      {"n", "N"},
      {"s", "S"},
      {"L", std::nullopt},
      {"l", std::nullopt},
      {"O", std::nullopt},
      {"r", std::nullopt},
      {"T", std::nullopt},
      {"y", std::nullopt},
      {"b ", std::nullopt},
      {" b", std::nullopt},
      {"c\r", std::nullopt},
      {"", std::nullopt},
      {"AB", std::nullopt},
      {"Zinconnus", std::nullopt},
      {std::string("a\0", 2), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(driver::find_group(c.text), c.expected);
  }
}

// read_group skips the first line, however long, and passes the second line to find_group. A
// missing or empty second line, an unmatched one, or one ending in CR gives "Zinconnus". The third
// line is never looked at, so "d" wins even with a valid "Z" after it.
TEST(ReadGroupe, SecondLineOfTheGroupFile) {
  const temp_dir dir;
  const struct {
    std::string label, content, expected;
  } cases[] = {
      {"letter and line feed", "eleve\nc\n", "C"},
      {"no final line feed", "eleve\nc", "C"},
      {"upper case", "eleve\nS\n", "S"},
      {"empty first line", "\nb\n", "B"},
      {"third line ignored", "eleve\nd\nZ\n", "D"},
      {"no such group", "eleve\nL\n", "Zinconnus"},
      {"trailing blank", "eleve\nc \n", "Zinconnus"},
      {"carriage return", "eleve\nC\r\n", "Zinconnus"},
      {"CR LF file", "eleve\r\nc\r\n", "Zinconnus"},
      {"empty second line", "eleve\n\nc\n", "Zinconnus"},
      {"single line", "eleve\n", "Zinconnus"},
      {"single line without line feed", "c", "Zinconnus"},
      {"empty file", "", "Zinconnus"},
      {"group on the first line", "c\n", "Zinconnus"},
      {"long second line", "eleve\n" + std::string(100000, 'c') + "\n", "Zinconnus"},
      {"huge first line", std::string(3 << 20, 'x') + "\nm\n", "M"},
      // Line ends at and around the 64 KiB read boundary: the skip and the second line meet across it.
      {"first line end last byte of a read", std::string(65535, 'x') + "\nm\n", "M"},
      {"first line end first byte of a read", std::string(65536, 'x') + "\nm\n", "M"},
      {"second line cut by a read", std::string(65534, 'x') + "\nm\n", "M"},
      {"second line cut by a read, then more", std::string(65534, 'x') + "\nmm\n", "Zinconnus"},
      {"second line empty at a read boundary", std::string(65535, 'x') + "\n\nm\n", "Zinconnus"},
      {"single huge line", std::string(200000, 'x') + "\n", "Zinconnus"},
  };
  // In the boundary cases, 65534 'x' bytes put the line feed at offset 65534 and "m" at 65535, the
  // last byte of the first 64 KiB read. The group's second line therefore has to be joined across
  // two reads.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(driver::read_group(dir.write(".xdataz", c.content)), c.expected);
  }
}

// A path that cannot be opened and read as a file gives the fallback group rather than an error. A
// directory, a dangling symlink and a path under a missing directory all behave like a missing
// file.
TEST(ReadGroupe, UnreadableFilesGiveZinconnus) {
  const temp_dir dir;
  ASSERT_EQ(::mkdir((dir.path + "/a directory").c_str(), 0755), 0);
  ASSERT_EQ(::symlink("nowhere", (dir.path + "/dangling").c_str()), 0);
  const struct {
    std::string label, path;
  } cases[] = {
      {"missing file", dir.path + "/missing"},
      {"directory", dir.path + "/a directory"},
      {"dangling link", dir.path + "/dangling"},
      {"inside a missing directory", dir.path + "/missing/.xdataz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(driver::read_group(c.path), "Zinconnus");
  }
}

// What the login chain gives once USER is out of the way: terminal login name, else password entry.
std::optional<std::string> system_login() {
  // The terminal login name is tried first and the password entry for the real uid second. When
  // neither answers the result is nullopt, which is then the expected value for the USER-unset
  // case.
  if (const char* name = ::getlogin()) return name;
  if (const passwd* entry = ::getpwuid(::getuid())) return entry->pw_name;
  return std::nullopt;
}

// A set USER is returned byte for byte, even when it is empty, and no fallback is consulted. Only
// an unset USER reaches the system chain.
TEST(Getlogin, UserFirstEvenWhenEmpty) {
  const struct {
    std::string label;
    std::optional<std::string> user;
    std::optional<std::string> expected;
  } cases[] = {
      {"USER set", "alice", "alice"},
      {"USER with odd bytes", "a#b c\xc3\xa9", "a#b c\xc3\xa9"},
      {"USER empty", "", ""},
      {"USER unset", std::nullopt, system_login()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // USER is set or unset for this iteration only; the destructor restores the outer value before
    // the next case.
    const scoped_env user("USER", c.user);
    EXPECT_EQ(driver::getlogin(), c.expected);
  }
}

// where returns the current directory verbatim, spaces, quotes and backslashes included. It
// returns "(unknown)" once that directory has been removed while still current.
TEST(Where, CurrentDirectoryOrUnknown) {
  const temp_dir dir;
  const std::string odd = dir.path + "/a b \"c\" \\d";
  ASSERT_EQ(::mkdir(odd.c_str(), 0755), 0);
  {
    const scoped_cwd in(odd);
    EXPECT_EQ(driver::where(), odd);
  }
  const std::string gone = dir.path + "/gone";
  ASSERT_EQ(::mkdir(gone.c_str(), 0755), 0);
  {
    const scoped_cwd in(gone);
    // The directory is removed while it is still the working directory, so looking up the current
    // path fails. Leaving the block returns to the previous directory.
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    EXPECT_EQ(driver::where(), "(unknown)");
  }
}

// time_offset_of subtracts 1195851500 from the Unix time it is given. For example, 1709802300
// gives 513950800 and 0 gives -1195851500, so earlier instants come out negative.
TEST(TimeOffset, CountsFromTheSitesEpoch) {
  const struct {
    std::int64_t now, expected;
  } cases[] = {
      {1195851500, 0}, {1195851499, -1}, {1195851501, 1}, {0, -1195851500}, {1709802300, 513950800},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.now));
    EXPECT_EQ(driver::time_offset_of(c.now), c.expected);
  }
}

// date_stamp_of formats local time as year-month-day, two dashes, then hours:minutes:seconds, with
// every field zero-padded. An instant that cannot be converted to a calendar time gives an empty
// string.
TEST(DateStamp, LocalTimeWithPaddedFields) {
  const struct {
    std::string tz;
    std::int64_t now;
    std::string expected;
  } cases[] = {
      {"UTC0", 1195851500, "2007-11-23--20:58:20"},
      {"UTC0", 1709802300, "2024-03-07--09:05:00"},
      {"UTC0", 0, "1970-01-01--00:00:00"},
      {"UTC0", -1, "1969-12-31--23:59:59"},
      // local time, not UTC: one hour east
      {"CET-1", 1195851500, "2007-11-23--21:58:20"},
      // a year that does not fit the system's calendar
      {"UTC0", INT64_MAX, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tz + " " + std::to_string(c.now));
    // Changing TZ takes effect for local-time conversion only after tzset, so tzset runs in each
    // case and once more after the loop, when TZ has been restored.
    const scoped_env tz("TZ", c.tz);
    ::tzset();
    EXPECT_EQ(driver::date_stamp_of(c.now), c.expected);
  }
  ::tzset();
}

// home_dir is HOME exactly as given, and the group file is home_dir plus "/.xdataz". An unset HOME
// becomes a literal "~", which is not expanded. An empty HOME gives "/.xdataz", which here holds
// no group.
TEST(ComputeRunContext, TakesEachValueFromItsSource) {
  const temp_dir dir;
  // This "~" directory lies inside dir and the test runs from dir, so the unset-HOME case reads
  // this file and expects K.
  ASSERT_EQ(::mkdir((dir.path + "/~").c_str(), 0755), 0);
  dir.write("~/.xdataz", "eleve\nk\n");
  ASSERT_EQ(::mkdir((dir.path + "/home").c_str(), 0755), 0);
  dir.write("home/.xdataz", "eleve\nd\n");
  const std::string uid_text = std::to_string(::getuid());
  const struct {
    std::string label;
    std::optional<std::string> home, user;
    std::string home_dir, group_file, group, login;
  } cases[] = {
      {"HOME and USER set", dir.path + "/home", "bob#1", dir.path + "/home", dir.path + "/home/.xdataz", "D", "bob#1"},
      // without HOME the tilde is taken literally, relative to the current directory
      {"HOME unset", std::nullopt, "bob", "~", "~/.xdataz", "K", "bob"},
      {"HOME empty", "", "", "", "/.xdataz", "Zinconnus", ""},
      {"HOME without group file", dir.path, "eve", dir.path, dir.path + "/.xdataz", "Zinconnus", "eve"},
  };
  // Set once for every case, so that the relative path "~/.xdataz" resolves inside the temporary
  // directory.
  const scoped_cwd in(dir.path);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const scoped_env home("HOME", c.home);
    const scoped_env user("USER", c.user);
    const scoped_env tz("TZ", "UTC0");
    ::tzset();
    // The clock is read on both sides of the call, so the context's offset and stamp must fall
    // between the two readings even if a second ticks during the call.
    const std::int64_t before = std::time(nullptr);
    const driver::run_context context = driver::compute_run_context();
    const std::int64_t after = std::time(nullptr);
    EXPECT_EQ(context.home_dir, c.home_dir);
    EXPECT_EQ(context.group_file, c.group_file);
    EXPECT_EQ(context.group, c.group);
    EXPECT_EQ(context.uid, ::getuid());
    EXPECT_EQ(context.uid_text, uid_text);
    EXPECT_EQ(context.login, c.login);
    // A writer is always supplied, so callers can log through it without checking; the default one
    // accepts the text and the call must not fail.
    ASSERT_TRUE(context.log_write);
    context.log_write("ignored by the default log\n");
    EXPECT_GE(context.time_offset, driver::time_offset_of(before));
    EXPECT_LE(context.time_offset, driver::time_offset_of(after));
    // The stamp is read after the offset, from the same clock.
    const std::string first = driver::date_stamp_of(context.time_offset + 1195851500);
    const std::string last = driver::date_stamp_of(after);
    EXPECT_TRUE(first <= context.date_stamp && context.date_stamp <= last)
        << first << " / " << context.date_stamp << " / " << last;
    EXPECT_TRUE(has_shape(context.date_stamp, "dddd-dd-dd--dd:dd:dd")) << context.date_stamp;
  }
  ::tzset();
}

}  // namespace
