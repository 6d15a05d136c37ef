/*
 * Tests report::parse_options and report::unmatched_group. Each case parses its arguments into a
 * fresh report::options and renders the fields as one line, or as error: followed by the message,
 * so a whole case is one string comparison. A second helper renders the follow and stuck-student
 * settings, whose defaults depend on whether --follow is given.
 */
#include "report/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The options as one line, or the error.
std::string render(const std::vector<std::string>& args) {
  report::options o;
  const std::string error = report::parse_options(args, o);
  if (!error.empty()) return "error: " + error;
  std::string out = "logs:";
  for (const std::string& log : o.logs) out += " " + log;
  // since and until are -1 when absent, and otherwise hold the date as a number: 2024-02-29 gives
  // 20240229. Each group is followed by a comma.
  out += " since:" + std::to_string(o.since) + " until:" + std::to_string(o.until) + " groups:";
  for (const std::string& g : o.groups) out += g + ",";
  // The key is shown only when set, so a case with --anonymise alone shows no key: field.
  out += " csv:" + o.csv_dir + " html:" + o.html_file + (o.anonymise ? " anonymise" : "") +
         (o.anonymise_key.empty() ? "" : " key:" + o.anonymise_key) + (o.help ? " help" : "") +
         (o.version ? " version" : "");
  return out;
}

TEST(ParseOptions, EachOptionAndEachMistake) {
  const struct {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{}, "logs: since:-1 until:-1 groups: csv: html:"},
      {{"a.log", "-", "b.gz"}, "logs: a.log - b.gz since:-1 until:-1 groups: csv: html:"},
      {{"--since", "2024-02-29", "--until=2024-03-01", "x"},
       "logs: x since:20240229 until:20240301 groups: csv: html:"},
      {{"--group", "C", "--group=d", "--csv", "out", "--html", "p.html", "--anonymise"},
       "logs: since:-1 until:-1 groups:C,d, csv:out html:p.html anonymise"},
      {{"--", "--help"}, "logs: --help since:-1 until:-1 groups: csv: html:"},
      {{"--help", "--version"}, "logs: since:-1 until:-1 groups: csv: html: help version"},
      {{"--since", "2023-02-29"}, "error: --since needs a date YYYY-MM-DD, not '2023-02-29'"},
      {{"--until", "2024-3-1"}, "error: --until needs a date YYYY-MM-DD, not '2024-3-1'"},
      {{"--since=2024-03-02", "--until=2024-03-01"}, "error: --since comes after --until"},
      {{"--csv"}, "error: --csv needs a value"},
      {{"--html="}, "error: --html needs a value that is not empty"},
      {{"--html", "usage.log", "usage.log"},
       "error: --html needs a file name ending in .html or .htm, not 'usage.log'"},
      {{"--html=page.html.gz"}, "error: --html needs a file name ending in .html or .htm, not 'page.html.gz'"},
      {{"--html", "page.hTm"}, "logs: since:-1 until:-1 groups: csv: html:page.hTm"},
      {{"--html", "d/.HTML"}, "logs: since:-1 until:-1 groups: csv: html:d/.HTML"},
      {{"-x"}, "error: unknown option -x"},
      {{"--anonymize=1"}, "error: unknown option --anonymize=1"},
      {{"--anonymise", "a.log", "-"}, "error: --anonymise reads each log twice, which standard input cannot be"},
      {{"-", "--anonymise"}, "error: --anonymise reads each log twice, which standard input cannot be"},
      {{"--anonymise", "--", "-x"}, "logs: -x since:-1 until:-1 groups: csv: html: anonymise"},
      {{"--anonymise-key", "k", "--anonymise"}, "logs: since:-1 until:-1 groups: csv: html: anonymise key:k"},
      {{"--anonymise", "--anonymise-key=--k"}, "logs: since:-1 until:-1 groups: csv: html: anonymise key:--k"},
      {{"--anonymise-key", "k", "a.log"}, "error: --anonymise-key needs --anonymise"},
      {{"--anonymise", "--anonymise-key"}, "error: --anonymise-key needs a value"},
      {{"--anonymise", "--anonymise-key="}, "error: --anonymise-key needs a value that is not empty"},
  };
  // The expected line names each case in a failure's trace.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(render(c.args), c.expected);
  }
}

// An asked group matches a found one without regard to letter case, so c matches C. Only the first
// unmatched group is named, Z before Y, and the found groups are listed sorted, or as none when
// there are none.
TEST(UnmatchedGroup, EachAskedGroupMustNameOneFound) {
  std::vector<std::string> many;
  // The 22 one-letter groups, a to v, are more than the list shows, so it stops after t and ends
  // with "...".
  for (char c = 'a'; c <= 'v'; ++c) many.emplace_back(1, c);
  const struct {
    std::vector<std::string> asked, found;
    std::string expected;
  } cases[] = {
      {{}, {}, ""},
      {{}, {"C"}, ""},
      {{"c", "D"}, {"D", "C"}, ""},
      {{"Z"}, {"C", "B", "A", "Zinconnus"}, "--group Z matches no group of the logs read (groups: A, B, C, Zinconnus)"},
      {{"c", "Z", "Y"}, {"C"}, "--group Z matches no group of the logs read (groups: C)"},
      {{"C"}, {}, "--group C matches no group of the logs read (groups: none)"},
      {{"\x1b"}, {"\x01"}, "--group \\027 matches no group of the logs read (groups: \\001)"},
      {{"\xc3\x89"}, {"\xc3\xa9"}, "--group \xc3\x89 matches no group of the logs read (groups: \xc3\xa9)"},
      {{"Z"},
       many,
       "--group Z matches no group of the logs read (groups: a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, "
       "s, t, ...)"},
  };
  // The control bytes 0x1b and 0x01 are shown as a backslash and their decimal value, \027 and
  // \001. The two-byte names, which differ in one byte, are neither matched nor rewritten.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(report::unmatched_group(c.asked, c.found), c.expected);
  }
}

}  // namespace

namespace {

// The settings of following and of the stuck students, or the error.
std::string follow_settings(const std::vector<std::string>& args) {
  // Options are parsed from scratch on each call, so the defaults come only from parse_options and
  // the arguments.
  report::options o;
  const std::string error = report::parse_options(args, o);
  if (!error.empty()) return "error: " + error;
  return std::string(o.follow ? "follow" : "once") + " every:" + std::to_string(o.every) +
         " attempts:" + std::to_string(o.stuck_attempts) + " window:" + std::to_string(o.window) +
         " after:" + std::to_string(o.stuck_after);
}

// Without --follow the window is 1440 minutes and stuck-after is 0, and --follow turns them to 20
// and 10 unless they are given, in any order. --every needs --follow and a whole number from 1 to
// 3600, and a missing value is its own error.
TEST(ParseOptions, FollowEveryAndTheStuckDefaultsWhileFollowing) {
  const struct {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{}, "once every:10 attempts:3 window:1440 after:0"},
      {{"--follow"}, "follow every:10 attempts:3 window:20 after:10"},
      {{"--follow", "--every", "1"}, "follow every:1 attempts:3 window:20 after:10"},
      {{"--every=3600", "--follow"}, "follow every:3600 attempts:3 window:20 after:10"},
      {{"--follow", "--window", "1440", "--stuck-after=0"}, "follow every:10 attempts:3 window:1440 after:0"},
      {{"--stuck-after", "5", "--follow", "--stuck-attempts", "4"}, "follow every:10 attempts:4 window:20 after:5"},
      {{"--every", "5"}, "error: --every needs --follow"},
      {{"--follow", "--every", "0"}, "error: --every needs a whole number of seconds from 1 to 3600, not '0'"},
      {{"--follow", "--every=3601"}, "error: --every needs a whole number of seconds from 1 to 3600, not '3601'"},
      {{"--follow", "--every", "-1"}, "error: --every needs a whole number of seconds from 1 to 3600, not '-1'"},
      {{"--follow", "--every"}, "error: --every needs a value"},
      // The log followed is learnt piece by piece: standard input may be it, and only it.
      {{"--follow", "--anonymise", "-"}, "follow every:10 attempts:3 window:20 after:10"},
      {{"--follow", "--anonymise", "-", "a.log"},
       "error: --anonymise reads each log twice, which standard input cannot be"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(follow_settings(c.args), c.expected);
  }
}

}  // namespace
