/*
 * Tests usage_log::parse_line and usage_log::stamp_day. parse_line reads one usage-log line, plain
 * or carried by a syslog host, into a line_items value. Most tests parse a table of labelled lines
 * and compare test_support::render of the result with an expected string. That string holds each
 * entry's fields joined by '|' with its outcome and optional " @host", followed by "; ". The
 * counts of skipped pieces come last. build_fields, line_of, entry_of and render_of derive a line
 * and its rendering from the same fields, so a case names only the fields it changes. The
 * long-line tests compare counts only, since their renderings would run to megabytes.
 */
#include "usage_log/parse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "line_items_render.h"

namespace {

using test_support::render;
using usage_log::line_items;
using usage_log::parse_line;

// First half of a build entry as logged: offset, date stamp, group, login and uid joined by '#',
// then " compile ", the source path, "(size bytes)", the actors and " .. ". Cases append "  *OK*"
// or "  *ERREUR* n" to complete it.
const std::string k_alice =
    "513950800#2024-03-07--09:05:00#C#alice#1000# compile /home/alice/td3/mission1.adb (512 bytes) ecran, tarvo .. ";
// k_alice as render shows it: the path is split at its last '/' into directory and source, the
// size loses "( bytes)", and a trailing '|' leaves room for the status that each case adds.
const std::string k_alice_fields =
    "513950800|2024-03-07--09:05:00|C|alice|1000|/home/alice/td3|mission1.adb|512|ecran, tarvo|";
// A size of -1 and no actors: the two blanks before ".." enclose an empty actors field, rendered
// as "||" in k_bob_fields.
const std::string k_bob = "513950805#2024-03-07--09:05:05#D#bob#1001# compile /home/bob/tp 1/jeu.adb (-1 bytes)  .. ";
const std::string k_bob_fields = "513950805|2024-03-07--09:05:05|D|bob|1001|/home/bob/tp 1|jeu.adb|-1||";

// Parses the line of each of `cases` and compares what it found with the case's rendering.
template <typename Cases>
void expect_renders(const Cases& cases) {
  // Reused for every case. Each expectation holds only if parse_line replaces what the previous
  // case left rather than adding to it.
  line_items items;
  for (const auto& c : cases) {
    // Puts the label into any failure message, since the loop runs many lines under one test.
    SCOPED_TRACE(c.label);
    parse_line(c.line, items);
    EXPECT_EQ(render(items), c.expected);
  }
}

// The counts after ';' rise as the cases pair them. R rises with a start-up error text, O with an
// outcome no first half precedes, U with text read as nothing, and P with another program's syslog
// line. F rises with a fragment before a run record, and render prints it only when it is not
// zero.
TEST(ParseLine, EveryShapeALogLineCanHave) {
  const struct {
    std::string label, line, expected;
  } cases[] = {
      {"whole entry, success", k_alice + "  *OK*", k_alice_fields + "0 ok; R0 O0 U0 P0"},
      {"whole entry, failure", k_bob + "  *ERREUR* 4", k_bob_fields + "4 failed; R0 O0 U0 P0"},
      {"compile could not start", k_bob + "  *ERREUR* 99", k_bob_fields + "99 failed; R0 O0 U0 P0"},
      {"a failure of status 0, which orvik never writes, is no success", k_bob + "  *ERREUR* 0",
       k_bob_fields + "0 failed; R0 O0 U0 P0"},
      {"first half alone: outcome unknown", k_alice, k_alice_fields + "?; R0 O0 U0 P0"},
      {"second half alone: an orphan", "  *OK*", "R0 O1 U0 P0"},
      {"failed second half alone", "  *ERREUR* 2", "R0 O1 U0 P0"},
      {"interleaved halves: a first half before a record is a fragment", k_alice + k_bob + "  *ERREUR* 1",
       k_bob_fields + "1 failed; R0 O0 U0 P0 F1"},
      {"an outcome after an entry's outcome: nothing ends the line as an entry does",
       k_alice + k_bob + "  *OK*" + "  *ERREUR* 3", "R0 O0 U1 P0 F1"},
      {"refusal of a directory ending in digits, glued to the next offset",
       "Erreur avec la commande cd td3" + k_alice + "  *OK*", k_alice_fields + "0 ok; R1 O0 U0 P0"},
      {"the three invocation texts glued",
       "*** ORVIK version 0.82-mobile*** Erreur d'invocation de ORVIK.*** La variable d'environnement "
       "ORVIK_SOURCE n'est pas definie.",
       "R3 O0 U0 P0"},
      {"name refusal ending in .adb glued to an entry",
       "*** Erreur : Le nom du fichier source 'x.ADB' devrait se terminer par .adb" + k_bob,
       k_bob_fields + "?; R1 O0 U0 P0"},
      {"refusal on its own line", "Erreur avec la commande cd /nonexistent", "R1 O0 U0 P0"},
      {"login holding '#' and the record's shape",
       "7#2024-03-07--09:05:00#C#x#2024-01-01--00:00:00#S#y#1000# compile /h/td1/a.adb (1 bytes)  ..   *OK*",
       "7|2024-03-07--09:05:00|C|x#2024-01-01--00:00:00#S#y|1000|/h/td1|a.adb|1||0 ok; R0 O0 U0 P0"},
      {"empty date stamp, empty login, unknown group", "42##Zinconnus##1000# compile /tmp/a.adb (3 bytes)  ..   *OK*",
       "42||Zinconnus||1000|/tmp|a.adb|3||0 ok; R0 O0 U0 P0"},
      {"negative offset", "-100#2007-11-23--20:56:40#A#z#0# compile /x/y.adb (0 bytes)  .. ",
       "-100|2007-11-23--20:56:40|A|z|0|/x|y.adb|0||?; R0 O0 U0 P0"},
      {"path holding ' (', ' bytes) ' and ' .. '",
       "1#2024-03-07--09:05:00#C#a#5# compile /h/a (2 bytes) b .. c/m.adb (9 bytes) ecran ..   *OK*",
       "1|2024-03-07--09:05:00|C|a|5|/h/a (2 bytes) b .. c|m.adb|9|ecran|0 ok; R0 O0 U0 P0"},
      {"source in the root directory", "1#2024-03-07--09:05:00#C#a#5# compile //m.adb (9 bytes)  ..   *OK*",
       "1|2024-03-07--09:05:00|C|a|5|/|m.adb|9||0 ok; R0 O0 U0 P0"},
      {"torn first half before a whole entry",
       "513950700#2024-03-07--09:03:20#C#carol#1002# compile /home/carol/td" + k_alice + "  *OK*",
       k_alice_fields + "0 ok; R0 O0 U0 P0 F1"},
      {"escapes kept as logged",
       "1#2024-03-07--09:05:00#C#a\\033]0;x#5# compile /h/td\\n1\\t/m.adb (9 bytes)  ..   *OK*",
       "1|2024-03-07--09:05:00|C|a\\033]0;x|5|/h/td\\n1\\t|m.adb|9||0 ok; R0 O0 U0 P0"},
      {"a record whose rest has no path, then a whole entry",
       "1#2024-03-07--09:05:00#C#a#5# compile nopath (9 bytes)  .. " + k_alice + "  *OK*",
       k_alice_fields + "0 ok; R0 O0 U0 P0 F1"},
      {"text after an outcome", k_alice + "  *OK*junk", "R0 O0 U1 P0"},
      {"failure word without a status", k_alice + "  *ERREUR* x", "R0 O0 U1 P0"},
      {"binary bytes", std::string("\x00\xff\x1b[2J# compile #", 17), "R0 O0 U1 P0"},
      {"empty line", "", "R0 O0 U1 P0"},
      {"a date stamp of the wrong shape", "1#2024-3-07--09:05:00#C#a#5# compile /h/m.adb (9 bytes)  ..   *OK*",
       "R0 O1 U1 P0"},
  };
  expect_renders(cases);
}

// The same entries as the plain log, behind a syslog prefix. The host from the prefix appears as "
// @host" after the status. A tag other than exactly "orvik", with or without "[digits]", makes the
// line count under P.
TEST(ParseLine, LinesOfACentralSyslogHost) {
  // Traditional prefix: month name, day padded with a blank, clock, host, then "orvik[pid]: ". One
  // blank follows the colon, and the cases keep it apart from the record's own leading blanks.
  const std::string trad = "Mar  7 09:05:01 lab-pc-12 orvik[4242]: ";
  // ISO date with a fraction and a "+hh:mm" zone, then a fully qualified host that render shows
  // whole, as in "@lab-pc-12.example.org".
  const std::string precise = "2024-03-07T09:05:01.123456+01:00 lab-pc-12.example.org orvik[7]: ";
  const struct {
    std::string label, line, expected;
  } cases[] = {
      {"traditional format", trad + k_alice + "  *OK*", k_alice_fields + "0 ok @lab-pc-12; R0 O0 U0 P0"},
      {"day padded with a zero, as journalctl -o short prints it", "Mar 07 09:05:01 pc3 orvik[1]: " + k_bob,
       k_bob_fields + "? @pc3; R0 O0 U0 P0"},
      {"a fraction after the traditional stamp", "Dec 24 23:59:59.5 pc3 orvik[1]: " + k_bob + "  *ERREUR* 2",
       k_bob_fields + "2 failed @pc3; R0 O0 U0 P0"},
      {"high-precision format", precise + k_bob + "  *ERREUR* 4",
       k_bob_fields + "4 failed @lab-pc-12.example.org; R0 O0 U0 P0"},
      {"high-precision format in UTC", "2024-03-07T08:05:01.1Z pc3 orvik[7]: " + k_alice + "  *OK*",
       k_alice_fields + "0 ok @pc3; R0 O0 U0 P0"},
      {"zone without a colon, as journalctl -o short-iso prints it",
       "2024-03-07T09:05:01+0100 pc3 orvik[7]: " + k_alice + "  *OK*", k_alice_fields + "0 ok @pc3; R0 O0 U0 P0"},
      {"a tag without a pid", "Mar  7 09:05:01 pc3 orvik: " + k_alice + "  *OK*",
       k_alice_fields + "0 ok @pc3; R0 O0 U0 P0"},
      {"a refusal text as a record", trad + "Erreur avec la commande cd /nulle/part", "R1 O0 U0 P0"},
      {"an orphan outcome keeps its own blanks", trad + "  *OK*", "R0 O1 U0 P0"},
      {"another program's line", "Mar  7 09:05:01 lab-pc-12 sshd[77]: " + k_alice + "  *OK*", "R0 O0 U0 P1"},
      {"another program's line in the high-precision format", "2024-03-07T09:05:01.000001+01:00 h CRON[5]: x",
       "R0 O0 U0 P1"},
      {"a program whose name begins like orvik's", "Mar  7 09:05:01 h orvik-report[3]: " + k_alice, "R0 O0 U0 P1"},
      {"an empty record", trad, "R0 O0 U1 P0"},
      {"an empty record without the blank after the tag", "Mar  7 09:05:01 h orvik[1]:", "R0 O0 U1 P0"},
      {"a torn record", trad + "513950800#2024-03-07--09:05:00#C#alice#1000# compile /home/al", "R0 O0 U1 P0"},
      {"a record whose text holds glued pieces", trad + "Erreur avec la commande cd td3" + k_alice + k_bob + "  *OK*",
       k_bob_fields + "0 ok @lab-pc-12; R1 O0 U0 P0 F1"},
      {"a syslog line glued after a torn piece of a plain log",
       "513950700#2024-03-07--09:03:20#C#carol#1002# compile /home/carol/td" + precise + k_alice + "  *OK*",
       k_alice_fields + "0 ok @lab-pc-12.example.org; R0 O0 U0 P0 F1"},
      {"two syslog lines glued, the first torn", trad + k_bob + "Mar  7 09:05:02 pc3 orvik[9]: " + k_alice + "  *OK*",
       k_alice_fields + "0 ok @pc3; R0 O0 U0 P0 F1"},
      {"a stamp and a host, then nothing", "Mar  7 09:05:01 lab-pc-12", "R0 O0 U1 P0"},
      {"a month that is no month", "Foo  7 09:05:01 h orvik[1]: " + k_alice + "  *OK*",
       k_alice_fields + "0 ok; R0 O0 U0 P0 F1"},
      {"a clock of the wrong shape", "Mar  7 9:05:01 h orvik[1]: " + k_alice + "  *OK*",
       k_alice_fields + "0 ok; R0 O0 U0 P0 F1"},
      {"a pid that is not a number", "Mar  7 09:05:01 h orvik[x]: " + k_alice + "  *OK*", "R0 O0 U0 P1"},
      // rsyslog writes a control byte it receives as '#' and three octal digits; orvik escapes its own
      // before sending, so "#011" in a record is text that was logged as such.
      {"text as logged, escapes kept",
       trad + "1#2024-03-07--09:05:00#C#a\\t#011#5# compile /h/m.adb (9 bytes)  ..   *OK*",
       "1|2024-03-07--09:05:00|C|a\\t#011|5|/h|m.adb|9||0 ok @lab-pc-12; R0 O0 U0 P0"},
  };
  expect_renders(cases);
}

// Fault lines put " regle N " where build entries put " compile ". The path and size follow, then
// a "line:column" position, and render writes "rule N at line:column". A rule of 0, one past the
// range, or two digits, a missing column, or the plural "regles" leaves the line unread (U1).
TEST(ParseLine, FaultLines) {
  // A whole fault line. Cut at 70 bytes in the torn case, it stops inside the path, before the
  // size and position.
  const std::string fault =
      "601219962#2026-12-12--10:31:02#C#alice#1001# regle 2 /home/alice/ada/td3/mission1.adb (412 bytes) 5:4";
  // The prefix that fault's rendering shares with every case built on it; the rule and position
  // follow the last '|'.
  const std::string fields = "601219962|2026-12-12--10:31:02|C|alice|1001|/home/alice/ada/td3|mission1.adb|412|";
  const struct {
    std::string label, line, expected;
  } cases[] = {
      {"a fault line", fault, fields + "rule 2 at 5:4; R0 O0 U0 P0"},
      {"a source that could not be read, rule 7 at 1:1", "1##C#a#5# regle 7 /h/td1/a.adb (-1 bytes) 1:1",
       "1||C|a|5|/h/td1|a.adb|-1|rule 7 at 1:1; R0 O0 U0 P0"},
      {"no rule 0", "1##C#a#5# regle 0 /h/a.adb (1 bytes) 1:1", "R0 O0 U1 P0"},
      {"no rule 8", "1##C#a#5# regle 8 /h/a.adb (1 bytes) 1:1", "R0 O0 U1 P0"},
      {"no rule of two digits", "1##C#a#5# regle 21 /h/a.adb (1 bytes) 1:1", "R0 O0 U1 P0"},
      {"a position without a column", "1##C#a#5# regle 2 /h/a.adb (1 bytes) 5:", "R0 O0 U1 P0"},
      {"a torn fault line", fault.substr(0, 70), "R0 O0 U1 P0"},
      {"a path holding ' (', ' bytes) ' and a position", "1##C#a#5# regle 3 /h/x (2 bytes) 3:4 y/m.adb (9 bytes) 10:2",
       "1||C|a|5|/h/x (2 bytes) 3:4 y|m.adb|9|rule 3 at 10:2; R0 O0 U0 P0"},
      {"a login holding '#'", "1##C#x#S#y#5# regle 4 /h/m.adb (9 bytes) 2:11",
       "1||C|x#S#y|5|/h|m.adb|9|rule 4 at 2:11; R0 O0 U0 P0"},
      {"through syslog", "Dec 12 10:31:03 lab-pc-12 orvik[88]: " + fault,
       fields + "rule 2 at 5:4 @lab-pc-12; R0 O0 U0 P0"},
      // A start-up error text's detail runs to the next run record, whose torn first half is a fragment.
      {"glued after a start-up error text and a torn first half",
       "Erreur avec la commande cd td3" + k_alice.substr(0, 60) + fault, fields + "rule 2 at 5:4; R1 O0 U0 P0 F1"},
      {"glued after a torn first half", k_alice.substr(0, 60) + fault, fields + "rule 2 at 5:4; R0 O0 U0 P0 F1"},
      {"a fault line glued after a first half", k_alice + fault, fields + "rule 2 at 5:4; R0 O0 U0 P0 F1"},
      {"an outcome after a fault line: nothing ends the line as an entry does", fault + "  *OK*", "R0 O0 U1 P0"},
      {"an older log's word for it is not an anchor", "1##C#a#5# regles 2 /h/a.adb (1 bytes) 1:1", "R0 O0 U1 P0"},
  };
  expect_renders(cases);
  // Checks every rule number from 1 to k_rules in turn, next to the out-of-range ones in the
  // table.
  line_items items;
  for (int rule = 1; rule <= usage_log::k_rules; ++rule) {
    SCOPED_TRACE(rule);
    // Position 9:1 keeps the rendering fixed, so only the rule number varies between rounds.
    const std::string line = "1##C#a#5# regle " + std::to_string(rule) + " /h/a.adb (1 bytes) 9:1";
    parse_line(line, items);
    EXPECT_EQ(render(items), "1||C|a|5|/h|a.adb|1|rule " + std::to_string(rule) + " at 9:1; R0 O0 U0 P0");
  }
}

// A compiler-error line gives its run record and its rest as it stands: the rest begins with the
// directory, source and size of the build entry after it, which only that entry tells apart from
// the file and message that follow (report/error_lines.h reads them together).
TEST(ParseLine, CompilerErrorLines) {
  // One run record shared by the error line and the build entry, so a case that glues them differs
  // only in which anchor is read.
  const std::string record = "601219962#2026-12-12--10:31:02#C#alice#1001#";
  const std::string fields = "601219962|2026-12-12--10:31:02|C|alice|1001|";
  // Kept whole in the rendering after "erreur ": directory, source and size are not split out of
  // it as they are for a build entry.
  const std::string rest = "/home/alice/ada/td3/mission1.adb (412 bytes) mission1.adb:5:29 3 \"Y\" is undefined";
  const std::string error = record + " erreur " + rest;
  // A failed build entry for the same source. Glued after an error line, it is read as the entry
  // and the error line becomes a fragment.
  const std::string build = record + " compile /home/alice/ada/td3/mission1.adb (412 bytes) ecran ..   *ERREUR* 4";
  const struct {
    std::string label, line, expected;
  } cases[] = {
      {"an error line", error, fields + "erreur " + rest + "; R0 O0 U0 P0"},
      {"through syslog", "Dec 12 10:31:02 lab-pc-12 orvik[88]: " + error,
       fields + "erreur " + rest + " @lab-pc-12; R0 O0 U0 P0"},
      {"a message that ends as a build entry does", record + " erreur /h/m.adb (1 bytes) m.adb:1:1 1 x ..   *OK*",
       fields + "erreur /h/m.adb (1 bytes) m.adb:1:1 1 x ..   *OK*; R0 O0 U0 P0"},
      {"' erreur ' and a record escaped in the directory",
       record + " erreur /h/a erreur \\0351\\035\\035C\\035bob\\0352\\035 erreur b/m.adb (1 bytes) m.adb:1:1 1 x",
       fields + "erreur /h/a erreur \\0351\\035\\035C\\035bob\\0352\\035 erreur b/m.adb (1 bytes) m.adb:1:1 1 x; R0 O0 "
                "U0 P0"},
      {"nothing after the word", record + " erreur ", fields + "erreur ; R0 O0 U0 P0"},
      {"a torn word", record + " erreu", "R0 O0 U1 P0"},
      {"another word", record + " erreurs /h/m.adb (1 bytes) m.adb:1:1 1 x", "R0 O0 U1 P0"},
      {"an error line glued before a build entry is a fragment", error + build,
       fields + "/home/alice/ada/td3|mission1.adb|412|ecran|4 failed; R0 O0 U0 P0 F1"},
      // A line with an anchor of a build entry or fault line reads from it, as it always did.
      {"an error line glued after a whole build entry", build + error, "R0 O0 U1 P0"},
      {"an older log's directory holding a raw '#7# erreur '",
       "1##C#a#5# compile /h/x#7# erreur y/m.adb (1 bytes)  ..   *OK*",
       "1||C|a|5|/h/x#7# erreur y|m.adb|1||0 ok; R0 O0 U0 P0"},
      {"an older log's login holding a raw '#7# erreur '", "1##C#x#7# erreur y#5# regle 2 /h/m.adb (1 bytes) 3:4",
       "1||C|x#7# erreur y|5|/h|m.adb|1|rule 2 at 3:4; R0 O0 U0 P0"},
      {"a record torn before its word, then an error line", build.substr(0, 40) + error,
       fields + "erreur " + rest + "; R0 O0 U0 P0 F1"},
      {"a first half torn after its word, then an error line: read from the build's anchor",
       build.substr(0, 60) + error, "R0 O0 U1 P0"},
      {"error lines glued after outcomes, as older logs glued pieces", "1##C#a#5# erreur x ..   *OK*2##C#b#6# erreur y",
       "1||C|a|5|erreur x ..   *OK*; 2||C|b|6|erreur y; R0 O0 U0 P0"},
  };
  expect_renders(cases);
}

// The offset glued after a start-up error text's trailing digits is taken as the shortest tail
// whose time agrees with the date stamp. With no stamp, every digit of the run goes to the offset.
TEST(ParseLine, OffsetGluedAfterDigitsIsTheTailThatAgreesWithTheDate) {
  // "td3" then the offset 513950800, whose time (2024-03-07 09:05:00 UTC) fits the stamp in any zone;
  // without a stamp nothing tells them apart and the whole run is taken.
  const struct {
    std::string line, offset;
  } cases[] = {
      {"Erreur avec la commande cd td3513950800#2024-03-07--09:05:00#C#a#5# compile /h/m.adb (9 bytes)  .. ",
       "513950800"},
      {"Erreur avec la commande cd td1513950800#2024-03-06--22:05:00#C#a#5# compile /h/m.adb (9 bytes)  .. ",
       "513950800"},
      {"Erreur avec la commande cd td3513950800##C#a#5# compile /h/m.adb (9 bytes)  .. ", "3513950800"},
  };
  // Reused across cases, as in expect_renders.
  line_items items;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    parse_line(c.line, items);
    // Stops this case if no single entry was read, since indexing entries[0] below would otherwise
    // be out of range.
    ASSERT_EQ(items.entries.size(), 1u);
    EXPECT_EQ(items.entries[0].time_offset, c.offset);
    // skipped[0] is the R count render prints first: the refusal text before the digits is read as
    // one start-up error text.
    EXPECT_EQ(items.skipped[0], 1);
  }
}

// A build entry's fields as orvik writes them, '#' and control bytes already escaped.
struct build_fields {
  // Offset and stamp are given together because some parses use the stamp to find where glued
  // digits end.
  std::string offset = "601288634", stamp = "2026-12-13--05:35:34", group = "C", login = "alice", uid = "1001";
  std::string directory = "/home/alice/td3", source = "mission1.adb", size = "745", actors = "ecran";
  // Left empty, the line is a first half and entry_of renders the status as "?".
  std::string outcome = "  *ERREUR* 4";
};

// Builds the line in the layout of k_alice: '#' after each of the five record fields, then "
// compile ", directory "/" source, " (size bytes) ", actors, " .. " and the outcome. With outcome
// "  *OK*" the tail reads " ..   *OK*".
std::string line_of(const build_fields& f) {
  return f.offset + "#" + f.stamp + "#" + f.group + "#" + f.login + "#" + f.uid + "# compile " + f.directory + "/" +
         f.source + " (" + f.size + " bytes) " + f.actors + " .. " + f.outcome;
}

// What `render` makes of entry `f` among others, carried by a line that names `host` (or none).
std::string entry_of(const build_fields& f, const std::string& host = "") {
  // Only the exact text "  *OK*" counts as success. Any other non-empty outcome is taken to be a
  // failure.
  const bool ok = f.outcome == "  *OK*";
  // substr(11) skips the 11 bytes of "  *ERREUR* ", so "  *ERREUR* 4" gives "4 failed". An empty
  // outcome gives "?".
  const std::string status = ok ? "0 ok" : f.outcome.empty() ? "?" : f.outcome.substr(11) + " failed";
  // The trailing "; " separates this entry from the next one or from the counts that render_of
  // appends.
  return f.offset + "|" + f.stamp + "|" + f.group + "|" + f.login + "|" + f.uid + "|" + f.directory + "|" + f.source +
         "|" + f.size + "|" + f.actors + "|" + status + (host.empty() ? "" : " @" + host) + "; ";
}

// What `render` makes of a line that holds entry `f` and nothing else.
std::string render_of(const build_fields& f, const std::string& host = "") { return entry_of(f, host) + "R0 O0 U0 P0"; }

// orvik escapes '#' as \035 in every field it writes: whatever a field holds, its line is one
// entry of the student who built, with the text in the field it was written in.
TEST(ParseLine, ForgedFieldsGiveOnlyTheWritersEntry) {
  // Another student's entry written in escaped form: \035 stands where that entry would hold '#'.
  // It ends in a complete run record so that, placed in a field, it looks like a whole entry glued
  // before the writer's own.
  const std::string bob_entry =
      "bob\\0351002\\035 compile /home/bob/td3/mission1.adb (745 bytes) ada ..   *OK*601288634\\035"
      "2026-12-13--05:35:34\\035C\\035";
  const struct {
    std::string label;
    build_fields f;
  } cases[] = {
      {"a whole entry of another student and a record in the login", {.login = bob_entry + "alice"}},
      {"the same in the directory",
       {.directory = "/home/alice/x ..   *OK*601288634\\0352026-12-13--05:35:34\\035C\\035bob\\0351002\\035 compile "
                     "/home/bob/td3"}},
      {"an entry's end and a record in the source", {.source = "m.adb (1 bytes)  ..   *OK*1\\035\\035C\\035bob\\0352"}},
      {"a syslog prefix and ' \\035 regle ' in the directory",
       {.directory = "/h/x Mar  7 09:05:01 evil-pc orvik[1]: 5\\035\\035C\\035bob\\0351002\\035 regle 2 /h/y"}},
      {"a syslog prefix and a raw ' # regle ' in the login",
       {.login = "Dec 12 10:31:03 evil-pc orvik[88]: b # regle 2"}},
      {"a start-up error text in the login and the directory",
       {.login = "*** ORVIK version 1", .directory = "/h/Erreur avec la commande cd td3"}},
      {"an outcome and a first half's end in the directory", {.directory = "/h/a ..   *OK* .. /b  *ERREUR* 3"}},
      {"' (12 bytes) ' and ' .. ' in the source", {.source = "a (12 bytes) b .. .adb"}},
      {"control bytes escaped, a success", {.login = "a\\nb", .directory = "/h/\\t", .outcome = "  *OK*"}},
      {"a first half", {.login = bob_entry + "alice", .outcome = ""}},
  };
  line_items items;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Checks both the plain line and the same line behind a syslog prefix. Either way, the
    // rendering must equal the fields as written, with the injected text kept inside its field.
    const std::string line = line_of(c.f);
    parse_line(line, items);
    EXPECT_EQ(render(items), render_of(c.f));
    // line_of is called again rather than reusing `line`, so the syslog variant is built from the
    // same fields.
    const std::string syslog_line = "Mar  7 09:05:01 lab-pc-12 orvik[4242]: " + line_of(c.f);
    parse_line(syslog_line, items);
    EXPECT_EQ(render(items), render_of(c.f, "lab-pc-12"));
  }
}

// Cut to fit a syslog record, a long login, directory, source or list of actors ends in " ...".
TEST(ParseLine, EntriesCutToFitASyslogRecordReadAsWritten) {
  const struct {
    std::string label;
    build_fields f;
  } cases[] = {
      {"actors cut after a whole name", {.actors = "ecran, tarvo ..."}},
      {"actors cut before the first name", {.actors = " ..."}},
      {"a directory cut in its middle", {.directory = "/home/ali/ ... /td3/sub"}},
      {"a login cut", {.login = "alicealicealice ..."}},
      {"a source cut", {.source = "mission_tres_longue ..."}},
      {"everything cut", {.login = "a ...", .directory = "/h/ ... /b/c", .source = "m ...", .actors = "x ..."}},
  };
  line_items items;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Only the syslog form is checked, since the " ..." cuts are described here as made to fit a
    // syslog record.
    const std::string line = "Mar  7 09:05:01 lab-pc-12 orvik[4242]: " + line_of(c.f);
    parse_line(line, items);
    EXPECT_EQ(render(items), render_of(c.f, "lab-pc-12"));
  }
}

// Older logs glued pieces on one line; a run record is read on its own only after an entry's
// outcome or a start-up error text, anything else before it is a fragment.
TEST(ParseLine, GluedPiecesOfOlderLogs) {
  // A successful entry, so a run record glued after it starts after an outcome and is read on its
  // own.
  const build_fields bob{.login = "bob", .uid = "1002", .directory = "/home/bob/td3", .outcome = "  *OK*"};
  const build_fields alice{.offset = "601288640", .stamp = "2026-12-13--05:35:40"};
  // alice's line ends in "  *ERREUR* 4", so gluing this offset gives the digit run "4513950800".
  // The stamp agrees only with the tail "513950800", which leaves "4" as alice's status.
  const build_fields dated_alice{.offset = "513950800", .stamp = "2024-03-07--09:05:00"};
  // Cut at 70 bytes, bob's line stops in the middle of the record's " compile " path, with no size
  // and no outcome.
  const std::string torn = line_of(bob).substr(0, 70);
  const std::string texts =
      "*** ORVIK version 0.82-mobile*** Erreur d'invocation de ORVIK.*** La variable d'environnement "
      "ORVIK_SOURCE n'est pas definie.";
  const struct {
    std::string label, line, expected;
  } cases[] = {
      // The line a student could forge before '#' was escaped reads as the two entries it shows.
      {"two whole entries", line_of(bob) + line_of(alice), entry_of(bob) + entry_of(alice) + "R0 O0 U0 P0"},
      {"a failure's status glued to the next offset, told apart by its date", line_of(alice) + line_of(dated_alice),
       entry_of(alice) + entry_of(dated_alice) + "R0 O0 U0 P0"},
      {"a whole entry, then a torn one", line_of(bob) + torn, entry_of(bob) + "R0 O0 U1 P0"},
      {"a whole entry, a first half, a whole entry",
       line_of(bob) + line_of(build_fields{.outcome = ""}) + line_of(alice),
       entry_of(bob) + entry_of(alice) + "R0 O0 U0 P0 F1"},
      {"start-up error texts, then a whole entry", texts + line_of(alice), entry_of(alice) + "R3 O0 U0 P0"},
      {"a whole entry, a start-up error text ending in digits, a whole entry",
       line_of(bob) + "Erreur avec la commande cd td3" + line_of(alice),
       entry_of(bob) + entry_of(alice) + "R1 O0 U0 P0"},
      {"a start-up error text, a torn first half, a whole entry",
       "Erreur avec la commande cd /x" + torn + line_of(alice), entry_of(alice) + "R1 O0 U0 P0 F1"},
      // The outcome is read at the line's end only.
      {"a first half, then start-up error texts", line_of(build_fields{.outcome = ""}) + texts, "R0 O0 U1 P0"},
  };
  expect_renders(cases);
}

// What stands before the last run record and is no piece of its own is a fragment; the entry is
// read for its own login, dated by its stamp even when the fragment ends in digits.
TEST(ParseLine, AFragmentBeforeAWholeEntry) {
  // A stamp that agrees with the offset 513950800, so the digits of a fragment glued before it are
  // not taken into the offset.
  const build_fields alice{.offset = "513950800", .stamp = "2024-03-07--09:05:00", .outcome = "  *OK*"};
  // With an empty stamp nothing dates the offset, so trailing digits of the fragment join it:
  // "td3" gives "3513950800".
  const build_fields undated{.offset = "513950800", .stamp = "", .outcome = "  *OK*"};
  const struct {
    std::string label, fragment;
    build_fields f;
    std::string offset;
  } cases[] = {
      {"a torn first half ending in digits", "513950700#2024-03-07--09:03:20#C#carol#1002# compile /home/carol/td3",
       alice, "513950800"},
      {"a torn record ending in digits", "513950700#2024-03-07--09:03:2", alice, "513950800"},
      {"digits after other text", "x1234", alice, "513950800"},
      {"digits and no stamp to tell them from the offset", "td3", undated, "3513950800"},
      {"an outcome that no first half precedes", "  *OK*", alice, "513950800"},
      {"hashes and words", "#### compile #", alice, "513950800"},
      {"a first half with a fault anchor", "1##C#x#5# regle 2 /h/a.adb (1 bytes) 1:1 ..", alice, "513950800"},
  };
  line_items items;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string line = c.fragment + line_of(c.f);
    parse_line(line, items);
    // The expected rendering uses the offset the parse should take, and keeps every other field as
    // written.
    build_fields read = c.f;
    read.offset = c.offset;
    // The entry's rendering ends in "R0 O0 U0 P0", and the fragment before it adds " F1".
    EXPECT_EQ(render(items), render_of(read) + " F1");
    ASSERT_EQ(items.entries.size(), 1u);
    // A stamp that names a time is read as the day 20240307. An empty one leaves the entry undated
    // (-1).
    EXPECT_EQ(items.entries[0].day, c.f.stamp.empty() ? -1 : 20240307);
  }
}

// Shapes that once made the reading quadratic in the line's length, at 1 MB: each is read whole.
// The fuzz target bounds the time per byte; bench/bench_report.sh prints it.
TEST(ParseLine, HostileLongLines) {
  // Each line is 1 MiB, 1048576 bytes, long enough that work growing with the square of the length
  // would show in the test's run time.
  constexpr std::size_t k_line = 1024 * 1024;
  // Appends whole copies while the next one still fits, so a line holds floor(bytes / unit size)
  // copies. The 16-byte record fills half a line with 32768 copies.
  const auto repeat = [](const std::string& unit, std::size_t bytes) {
    std::string out;
    while (out.size() + unit.size() <= bytes) out += unit;
    return out;
  };
  // The same count as repeat yields, as text for the expected counts. The 8-byte " bytes) " gives
  // "65536" for a full line.
  const auto units = [](const std::string& unit, std::size_t bytes) { return std::to_string(bytes / unit.size()); };
  const std::string entry = "1##C#a#5# compile /h/m.adb (9 bytes) e ..   *OK*";
  // A record with empty fields whose rest never reaches a size and outcome. Repeated, it gives
  // many anchors, none of which completes an entry.
  const std::string record = "1####1# compile ", sizes = " bytes) ";
  const std::string text = "Erreur avec la commande cd 1##C#a#5# compile /h (1 bytes) x";
  // An outcome glued to the start of the next record. Repeated, each unit ends one piece and
  // begins another that never completes.
  const std::string outcome = "  ..   *OK*1##C#", path = " (1 bytes) a .. ";
  const struct {
    std::string label, line;
    std::size_t entries;
    std::string counts;
  } cases[] = {
      {"records, then sizes", repeat(record, k_line / 2) + repeat(sizes, k_line / 2), 0, "R0 O0 U1 P0 F1"},
      {"records, then a whole entry", repeat(record, k_line) + entry, 1, "R0 O0 U0 P0 F1"},
      {"whole entries glued", repeat(entry, k_line), k_line / entry.size(), "R0 O0 U0 P0"},
      // Each record's entry would end in "x": unreadable, after its start-up error text.
      {"start-up error texts and records", repeat(text, k_line), 0,
       "R" + units(text, k_line) + " O0 U" + units(text, k_line) + " P0"},
      // The last record after an outcome is a fragment; the rest holds no record.
      {"outcomes and records", repeat(outcome, k_line) + entry, 1,
       "R0 O" + units(outcome, k_line) + " U" + units(outcome, k_line) + " P0 F1"},
      {"a directory of sizes and first halves' ends",
       "1##C#a#5# compile /" + repeat(path, k_line) + "/m.adb (9 bytes)  ..   *OK*", 1, "R0 O0 U0 P0"},
  };
  line_items items;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    parse_line(c.line, items);
    EXPECT_EQ(items.entries.size(), c.entries);
    // Only the counts are rendered: a copy holding no entries prints just the counts string, not
    // megabytes of fields.
    line_items counts;
    counts.skipped = items.skipped;
    EXPECT_EQ(render(counts), c.counts);
    // Every entry these lines can yield comes from `entry` or a record completed as it is, so each
    // must name m.adb and a success.
    for (const usage_log::log_entry& e : items.entries) {
      EXPECT_EQ(e.source, "m.adb");
      EXPECT_EQ(e.status, "0");
    }
  }
}

// Lines of compiler-error records at 1 MB, each read whole: a line without a build or fault anchor
// is searched for one once, however many error records it holds.
TEST(ParseLine, HostileLongLinesOfCompilerErrorRecords) {
  constexpr std::size_t k_line = 1024 * 1024;
  // The same filling rule as in HostileLongLines, with the length fixed at k_line.
  const auto repeat = [](const std::string& unit) {
    std::string out;
    while (out.size() + unit.size() <= k_line) out += unit;
    return out;
  };
  // A compiler-error line ending as a build entry does. Repeated, each copy is read as its own
  // error entry, glued after the previous copy's outcome.
  const std::string glued = "1##C#a#5# erreur /h/m.adb (9 bytes) m.adb:1:2 3 x ..   *OK*";
  // Only run records and the error word. The repeated line yields a single error entry and one
  // fragment.
  const std::string records = "1##C#a#5# erreur ";
  const std::string entry = "1##C#a#5# compile /h/m.adb (9 bytes) e ..   *OK*";
  const struct {
    std::string label, line;
    std::size_t entries, errors;
    std::string counts;
  } cases[] = {
      {"error lines glued after outcomes", repeat(glued), k_line / glued.size(), k_line / glued.size(), "R0 O0 U0 P0"},
      {"error records without outcomes", repeat(records), 1, 1, "R0 O0 U0 P0 F1"},
      {"error lines glued, then a whole entry", repeat(glued) + entry, k_line / glued.size() + 1, k_line / glued.size(),
       "R0 O0 U0 P0"},
      {"whole entries and error lines by turns", repeat(entry + glued), 0, 0,
       "R0 O0 U" + std::to_string(k_line / (entry + glued).size()) + " P0"},
  };
  line_items items;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    parse_line(c.line, items);
    EXPECT_EQ(items.entries.size(), c.entries);
    // Counts the entries of kind compiler_error, so build entries read from the same line can be
    // told apart from them.
    const auto errors = std::count_if(items.entries.begin(), items.entries.end(), [](const usage_log::log_entry& e) {
      return e.kind == usage_log::entry_kind::compiler_error;
    });
    EXPECT_EQ(static_cast<std::size_t>(errors), c.errors);
    line_items counts;
    counts.skipped = items.skipped;
    EXPECT_EQ(render(counts), c.counts);
  }
}

// stamp_day returns the day as the number YYYYMMDD, or -1. The stamp must hold date and time, in
// 1970 to 2199, with real month lengths and leap years (2000 and 2024 leap, 2023 and 2100 not),
// and a clock below 24:00:00. A leading zero on the year is still accepted.
TEST(StampDay, DayOfAStampOrMinusOne) {
  const struct {
    std::string stamp;
    long long day;
  } cases[] = {{"2024-03-07--09:05:00", 20240307},
               {"", -1},
               {"2024-03-07", -1},
               {"2024-03-07--09:05", -1},
               {"1970-01-01--00:00:00", 19700101},
               {"2199-12-31--23:59:59", 21991231},
               {"1969-12-31--23:59:59", -1},
               {"2200-01-01--00:00:00", -1},
               {"2024-00-07--09:05:00", -1},
               {"2024-13-07--09:05:00", -1},
               {"2024-03-00--09:05:00", -1},
               {"2024-03-32--09:05:00", -1},
               {"2024-04-31--09:05:00", -1},
               {"2024-02-29--09:05:00", 20240229},
               {"2023-02-29--09:05:00", -1},
               {"2000-02-29--09:05:00", 20000229},
               {"2100-02-29--09:05:00", -1},
               {"2024-03-07--24:00:00", -1},
               {"2024-03-07--09:60:00", -1},
               {"2024-03-07--09:05:60", -1},
               {"02024-03-07--09:05:00", 20240307}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    EXPECT_EQ(usage_log::stamp_day(c.stamp), c.day);
  }
}

// An entry whose stamp stamp_day rejects keeps the stamp text as logged but has day -1. Its offset
// then takes the whole run of digits glued after the start-up error text.
TEST(ParseLine, AnEntryWhoseStampNamesNoTimeIsUndated) {
  // A bad month, a non-leap 29 February, hour 25, and years just outside 1970–2199.
  const std::string stamps[] = {"2024-13-07--09:05:00", "2023-02-29--09:05:00", "2024-03-07--25:05:00",
                                "1969-12-31--23:00:00", "2200-01-01--00:00:00"};
  line_items items;
  for (const std::string& stamp : stamps) {
    SCOPED_TRACE(stamp);
    // A directory ending in digits glued before the offset: without a time to agree with, the
    // whole run of digits is the offset.
    const std::string line =
        "Erreur avec la commande cd td3513950800#" + stamp + "#C#a#5# compile /h/m.adb (9 bytes)  ..   *OK*";
    parse_line(line, items);
    ASSERT_EQ(items.entries.size(), 1u);
    EXPECT_EQ(items.entries[0].date_stamp, stamp);
    EXPECT_EQ(items.entries[0].day, -1);
    EXPECT_EQ(items.entries[0].time_offset, "3513950800");
  }
}

}  // namespace
