/*
 * Tests the reading of compiler error lines with the build entries that follow them.
 * usage_log::parse_line turns a log line into entries. read_with_entry accepts an error entry only
 * with a failed build of the same record, directory, source and size, and splits it into file,
 * line, column, count and message, kept as printed. pending_errors holds at most one waiting error
 * line per host. take_entry gives each build or fault entry the line it completes, or null, and
 * passes each line that cannot be completed to the orphan handler; finish_log does the same for
 * lines still waiting when a log ends.
 */
#include "report/error_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using usage_log::line_items;
using usage_log::log_entry;

// A record's fields, split by '#', are the offset, stamp, group, login and uid that the cases
// below vary one at a time.
const std::string k_record = "601219962#2026-12-12--10:31:02#C#alice#1001#";
const std::string k_path = "/home/alice/ada/td3/mission1.adb (412 bytes) ";
const std::string k_build = k_record + " compile " + k_path + "ecran ..   *ERREUR* 4";

// The one entry of `line`.
log_entry entry_of(const std::string& line, line_items& items) {
  // Expects exactly one entry. With none it returns an empty entry, so the checks after it fail
  // instead of reading out of range.
  usage_log::parse_line(line, items);
  EXPECT_EQ(items.entries.size(), 1u) << line;
  return items.entries.empty() ? log_entry{} : items.entries[0];
}

// What reading error line `error` with the entry of `build` gives: "file|line|column|count|message",
// or "no".
std::string read_together(const std::string& error, const std::string& build) {
  line_items error_items, build_items;
  const log_entry e = entry_of(error, error_items), b = entry_of(build, build_items);
  EXPECT_EQ(e.kind, usage_log::entry_kind::compiler_error) << error;
  report::compiler_error read;
  // The read fields are turned into strings here, while error_items and build_items are still in
  // scope.
  if (!report::read_with_entry(e, b, read)) return "no";
  return std::string(read.file) + "|" + std::string(read.line) + "|" + std::string(read.column) + "|" +
         std::string(read.count) + "|" + std::string(read.message);
}

TEST(ReadWithEntry, TheErrorLineOfItsBuildAndNoOther) {
  const std::string error = k_record + " erreur " + k_path;
  const struct {
    std::string label, error, build, expected;
  } cases[] = {
      {"the line of its build", error + "mission1.adb:5:29 3 \"Y\" is undefined", k_build,
       "mission1.adb|5|29|3|\"Y\" is undefined"},
      {"numbers as printed", error + "mission1.adb:05:009 0012 x", k_build, "mission1.adb|05|009|0012|x"},
      {"an empty message", error + "mission1.adb:1:1 1 ", k_build, "mission1.adb|1|1|1|"},
      {"a message holding a position", error + "m.adb:1:2 3 see m.adb:4:5 6 x", k_build,
       "m.adb|1|2|3|see m.adb:4:5 6 x"},
      // The file runs to the first position: a file named so mislabels its own line, nothing else.
      {"a file holding ':1:2 3 '", error + "a:1:2 3 b.adb:5:29 3 msg", k_build, "a|1|2|3|b.adb:5:29 3 msg"},
      {"a file holding ':' and digits", error + "C:12:x:3.adb:5:29 3 msg", k_build, "C:12:x:3.adb|5|29|3|msg"},
      {"an empty file", error + ":5:29 3 msg", k_build, "|5|29|3|msg"},
      {"no position", error + "mission1.adb 3 msg", k_build, "no"},
      {"no count", error + "mission1.adb:5:29 msg", k_build, "no"},
      {"no blank after the count", error + "mission1.adb:5:29 3", k_build, "no"},
      {"a column that is no number", error + "mission1.adb:5:x 3 msg", k_build, "no"},
      {"another directory", k_record + " erreur /home/alice/ada/td4/mission1.adb (412 bytes) m.adb:1:1 1 x", k_build,
       "no"},
      {"another source", k_record + " erreur /home/alice/ada/td3/mission2.adb (412 bytes) m.adb:1:1 1 x", k_build,
       "no"},
      {"another size", k_record + " erreur /home/alice/ada/td3/mission1.adb (411 bytes) m.adb:1:1 1 x", k_build, "no"},
      {"a path cut short", k_record + " erreur /home/alice/ada/td3/mission1.adb (412 bytes)", k_build, "no"},
      {"another offset", "601219963#2026-12-12--10:31:02#C#alice#1001# erreur " + k_path + "m.adb:1:1 1 x", k_build,
       "no"},
      {"another stamp", "601219962#2026-12-12--10:31:03#C#alice#1001# erreur " + k_path + "m.adb:1:1 1 x", k_build,
       "no"},
      {"another group", "601219962#2026-12-12--10:31:02#D#alice#1001# erreur " + k_path + "m.adb:1:1 1 x", k_build,
       "no"},
      {"another login", "601219962#2026-12-12--10:31:02#C#bob#1001# erreur " + k_path + "m.adb:1:1 1 x", k_build, "no"},
      {"another uid", "601219962#2026-12-12--10:31:02#C#alice#1002# erreur " + k_path + "m.adb:1:1 1 x", k_build, "no"},
      {"a successful build", error + "m.adb:1:1 1 x", k_record + " compile " + k_path + "ecran ..   *OK*", "no"},
      {"a first half", error + "m.adb:1:1 1 x", k_record + " compile " + k_path + "ecran .. ", "no"},
      {"a fault line", error + "m.adb:1:1 1 x", k_record + " regle 2 " + k_path + "3:4", "no"},
      // Whatever a directory holds, the build's own is what the line must begin with.
      {"a directory holding ' erreur ' and an escaped record",
       k_record + " erreur /h/a erreur \\0351\\035\\035C\\035bob\\0352\\035 erreur b/m.adb (1 bytes) m.adb:1:1 1 x",
       k_record + " compile /h/a erreur \\0351\\035\\035C\\035bob\\0352\\035 erreur b/m.adb (1 bytes)  ..   *ERREUR* 1",
       "m.adb|1|1|1|x"},
      {"a directory whose build has another", k_record + " erreur /h/a (1 bytes) x/m.adb (1 bytes) m.adb:1:1 1 x",
       k_record + " compile /h/a/m.adb (1 bytes)  ..   *ERREUR* 1", "no"},
  };
  // The file runs to the first ':line:column count ' position. So "a:1:2 3 b.adb:..." gives file
  // "a", while "C:12:x:3.adb:5:29" keeps C:12:x:3.adb whole because :12:x is no position. Any
  // record field, directory, source or size that differs gives "no", and so do a successful build,
  // a half line and a fault line.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(read_together(c.error, c.build), c.expected);
  }
}

// Leading zeros go but one zero stays, so "000" gives "0"; an empty text stays empty.
TEST(DecimalNumber, WrittenWithoutLeadingZeros) {
  const struct {
    std::string digits, number;
  } cases[] = {{"9", "9"}, {"09", "9"}, {"0", "0"}, {"000", "0"}, {"100", "100"}, {"", ""}, {"0012", "12"}};
  for (const auto& c : cases) EXPECT_EQ(report::decimal_number(c.digits), c.number) << c.digits;
}

// The entries of `logs` (each a list of lines) read in order, as orvik-report takes them: for each
// build or fault line its login and the message of the error line read with it, or "-"; "orphan"
// for each orphan error, at the place where it is known to be one.
std::string read_logs(const std::vector<std::vector<std::string>>& logs, report::pending_errors& pending) {
  std::string out;
  const report::orphan_handler orphan = [&](const log_entry& e) { out += "orphan " + std::string(e.login) + "; "; };
  line_items items;
  for (const std::vector<std::string>& lines : logs) {
    for (const std::string& line : lines) {
      usage_log::parse_line(line, items);
      for (const log_entry& e : items.entries) {
        // take_entry sees every entry, error lines included. Those are held and give null, and the
        // message they complete is reported with the next entry of their host.
        const report::compiler_error* error = report::take_entry(pending, e, orphan);
        if (e.kind == usage_log::entry_kind::compiler_error) {
          EXPECT_EQ(error, nullptr);
          continue;
        }
        out += std::string(e.login) + ":" + (error != nullptr ? std::string(error->message) : "-") + "; ";
      }
    }
    // Called at the end of each log, so a line still waiting there is an orphan before the next
    // log's build is read.
    report::finish_log(pending, orphan);
  }
  return out;
}

// Lines of `login` (an error line and its failed build) at `second`, from lab machine `host` (none
// for a plain log).
std::string record_of(const std::string& login, int second) {
  // The offset is 601219900 plus `second`, and the seconds are written with two digits. So one
  // login and second give the same record to an error line and its build.
  return std::to_string(601219900 + second) + "#2026-12-12--10:30:" + (second < 10 ? "0" : "") +
         std::to_string(second) + "#C#" + login + "#1001#";
}
std::string on(const std::string& host, const std::string& text) {
  // An empty host gives the plain line, which still counts as a host of its own, apart from every
  // syslog host.
  return host.empty() ? text : "Dec 12 10:31:02 " + host + " orvik[7]: " + text;
}
std::string error_line(const std::string& login, int second, const std::string& message, const std::string& host = "") {
  return on(host, record_of(login, second) + " erreur /home/" + login + "/td3/m.adb (9 bytes) m.adb:1:2 1 " + message);
}
std::string build_line(const std::string& login, int second, const std::string& host = "",
                       const std::string& source = "m.adb") {
  return on(host,
            record_of(login, second) + " compile /home/" + login + "/td3/" + source + " (9 bytes)  ..   *ERREUR* 1");
}

TEST(PendingErrors, EachLineWaitsForTheNextEntryOfItsHost) {
  const struct {
    std::string label;
    std::vector<std::vector<std::string>> logs;
    std::string expected;
  } cases[] = {
      {"a line and its build", {{error_line("ann", 1, "x"), build_line("ann", 1)}}, "ann:x; "},
      {"a build without a line", {{build_line("ann", 1)}}, "ann:-; "},
      {"a line at the end of its log, its build in the next",
       {{error_line("ann", 1, "x")}, {build_line("ann", 1)}},
       "orphan ann; ann:-; "},
      {"a line followed by another's build",
       {{error_line("ann", 1, "x"), build_line("bob", 2)}},
       "orphan ann; bob:-; "},
      {"a line followed by a build of another source",
       {{error_line("ann", 1, "x"), build_line("ann", 1, "", "n.adb")}},
       "orphan ann; ann:-; "},
      {"a line followed by a later build of its student",
       {{error_line("ann", 1, "x"), build_line("ann", 2)}},
       "orphan ann; ann:-; "},
      {"two lines, then the second's build",
       {{error_line("ann", 1, "x"), error_line("ann", 2, "y"), build_line("ann", 2)}},
       "orphan ann; ann:y; "},
      {"a line, a fault line of the same record",
       {{error_line("ann", 1, "x"), record_of("ann", 1) + " regle 2 /home/ann/td3/m.adb (9 bytes) 3:4"}},
       "orphan ann; ann:-; "},
      {"lines that are no entries between a line and its build",
       {{error_line("ann", 1, "x"), "Erreur avec la commande cd /x", "garbage", "  *OK*", build_line("ann", 1)}},
       "ann:x; "},
      {"interleaved hosts",
       {{error_line("ann", 1, "a", "pc1"), error_line("bob", 2, "b", "pc2"),
         "Dec 12 10:31:02 pc3 sshd[1]: error: " + record_of("cy", 3), build_line("bob", 2, "pc2"),
         build_line("ann", 1, "pc1")}},
       "bob:b; ann:a; "},
      {"another host's build does not end a line's wait",
       {{error_line("ann", 1, "a", "pc1"), build_line("ann", 1, "pc2"), build_line("ann", 1, "pc1")}},
       "ann:-; ann:a; "},
      {"a plain line and a syslog build: two hosts",
       {{error_line("ann", 1, "a"), build_line("ann", 1, "pc1")}},
       "ann:-; orphan ann; "},
      {"a forged line of another host's record before a build",
       {{error_line("ann", 1, "a", "pc1"), error_line("ann", 1, "forged", "pc2"), build_line("ann", 1, "pc1")}},
       "ann:a; orphan ann; "},
  };
  // Traces: two lines of one host share one slot, so the second replaces the first, which becomes
  // an orphan at once. A forged line from pc2 waits on pc2 and leaves pc1's alone, so pc1's build
  // reads "a" and pc2's line becomes an orphan at the log's end. The pc3 line and the lines that
  // are no entries neither report nor end a wait.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    report::pending_errors pending;
    EXPECT_EQ(read_logs(c.logs, pending), c.expected);
    // finish_log has released every waiting line by the end of the last log.
    EXPECT_EQ(pending.held, 0u);
  }
}

// A line waits while others come from many new hosts: their slots must not move it, whose views
// point into its own (short) text.
TEST(PendingErrors, ALineStillReadsAfterManyNewHosts) {
  std::vector<std::string> lines = {error_line("a", 1, "x", "p")};
  // 200 other hosts each get a line that waits, while p's line waits too.
  for (int i = 0; i < 200; ++i) lines.push_back(error_line("b", 2, "y", "h" + std::to_string(i)));
  lines.push_back(build_line("a", 1, "p"));
  report::pending_errors pending;
  const std::string out = read_logs({lines}, pending);
  // a's line reads with a's build; b's lines, whose builds never come, are orphans at the end.
  EXPECT_TRUE(out.starts_with("a:x; orphan b; ")) << out.substr(0, 60);
}

// A host keeps one line at most, of bounded length: memory grows with the hosts, not the lines.
TEST(PendingErrors, OneBoundedLinePerHost) {
  report::pending_errors pending;
  std::vector<std::string> lines;
  // Each new line of a host orphans the one before it. So 1000 lines on 3 hosts give 997 orphans
  // at once and 3 more at finish_log.
  for (int i = 0; i < 1000; ++i) lines.push_back(error_line("ann", i % 60, "x", "pc" + std::to_string(i % 3)));
  std::string out = read_logs({lines}, pending);
  EXPECT_EQ(pending.by_host.size(), 3u);
  std::size_t orphans = 0;
  for (std::size_t at = out.find("orphan"); at != std::string::npos; at = out.find("orphan", at + 1)) ++orphans;
  EXPECT_EQ(orphans, 1000u);
  // An error line longer than any orvik writes is an orphan at once.
  const std::string long_message(report::k_max_error_line, 'x');
  // With a message of k_max_error_line bytes the whole line is longer than the limit. So it is not
  // held, and its build reads no message.
  out = read_logs({{error_line("ann", 1, long_message), build_line("ann", 1)}}, pending);
  EXPECT_EQ(out, "orphan ann; ann:-; ");
  for (const report::pending_errors::waiting& w : pending.by_host) EXPECT_LE(w.text.size(), report::k_max_error_line);
}

}  // namespace
