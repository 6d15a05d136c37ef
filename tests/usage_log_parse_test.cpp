#include "usage_log/parse.h"

#include <gtest/gtest.h>

#include <string>

#include "line_items_render.h"

namespace {

using test_support::render;
using usage_log::line_items;
using usage_log::parse_line;

const std::string k_alice =
    "513950800#2024-03-07--09:05:00#C#alice#1000# compile /home/alice/td3/mission1.adb (512 bytes) ecran, tarvo .. ";
const std::string k_alice_fields =
    "513950800|2024-03-07--09:05:00|C|alice|1000|/home/alice/td3|mission1.adb|512|ecran, tarvo|";
const std::string k_bob = "513950805#2024-03-07--09:05:05#D#bob#1001# compile /home/bob/tp 1/jeu.adb (-1 bytes)  .. ";
const std::string k_bob_fields = "513950805|2024-03-07--09:05:05|D|bob|1001|/home/bob/tp 1|jeu.adb|-1||";

TEST(ParseLine, EveryShapeALogLineCanHave) {
  const struct {
    std::string label, line, expected;
  } cases[] = {
      {"whole entry, success", k_alice + "  *OK*", k_alice_fields + "0 ok; R0 O0 U0 P0"},
      {"whole entry, failure", k_bob + "  *ERREUR* 4", k_bob_fields + "4 failed; R0 O0 U0 P0"},
      {"compile could not start", k_bob + "  *ERREUR* 99", k_bob_fields + "99 failed; R0 O0 U0 P0"},
      {"first half alone: outcome unknown", k_alice, k_alice_fields + "?; R0 O0 U0 P0"},
      {"second half alone: an orphan", "  *OK*", "R0 O1 U0 P0"},
      {"failed second half alone", "  *ERREUR* 2", "R0 O1 U0 P0"},
      {"interleaved halves: the outcome goes to the half it follows", k_alice + k_bob + "  *ERREUR* 1",
       k_alice_fields + "?; " + k_bob_fields + "1 failed; R0 O0 U0 P0"},
      {"whole entry glued after a first half", k_alice + k_bob + "  *OK*" + "  *ERREUR* 3",
       k_alice_fields + "?; " + k_bob_fields + "0 ok; R0 O1 U0 P0"},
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
       k_alice_fields + "0 ok; R0 O0 U1 P0"},
      {"escapes kept as logged",
       "1#2024-03-07--09:05:00#C#a\\033]0;x#5# compile /h/td\\n1\\t/m.adb (9 bytes)  ..   *OK*",
       "1|2024-03-07--09:05:00|C|a\\033]0;x|5|/h/td\\n1\\t|m.adb|9||0 ok; R0 O0 U0 P0"},
      {"a record whose rest has no path, then a whole entry",
       "1#2024-03-07--09:05:00#C#a#5# compile nopath (9 bytes)  .. " + k_alice + "  *OK*",
       k_alice_fields + "0 ok; R0 O0 U1 P0"},
      {"text after an outcome", k_alice + "  *OK*junk", k_alice_fields + "0 ok; R0 O0 U1 P0"},
      {"failure word without a status", k_alice + "  *ERREUR* x", k_alice_fields + "?; R0 O0 U1 P0"},
      {"binary bytes", std::string("\x00\xff\x1b[2J# compile #", 17), "R0 O0 U1 P0"},
      {"empty line", "", "R0 O0 U1 P0"},
      {"a date stamp of the wrong shape", "1#2024-3-07--09:05:00#C#a#5# compile /h/m.adb (9 bytes)  ..   *OK*",
       "R0 O1 U1 P0"},
  };
  line_items items;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    parse_line(c.line, items);
    EXPECT_EQ(render(items), c.expected);
  }
}

TEST(ParseLine, LinesOfACentralSyslogHost) {
  const std::string trad = "Mar  7 09:05:01 lab-pc-12 orvik[4242]: ";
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
       k_alice_fields + "? @lab-pc-12; " + k_bob_fields + "0 ok @lab-pc-12; R1 O0 U0 P0"},
      {"a syslog line glued after a torn piece of a plain log",
       "513950700#2024-03-07--09:03:20#C#carol#1002# compile /home/carol/td" + precise + k_alice + "  *OK*",
       k_alice_fields + "0 ok @lab-pc-12.example.org; R0 O0 U1 P0"},
      {"two syslog lines glued, the first torn", trad + k_bob + "Mar  7 09:05:02 pc3 orvik[9]: " + k_alice + "  *OK*",
       k_bob_fields + "? @lab-pc-12; " + k_alice_fields + "0 ok @pc3; R0 O0 U0 P0"},
      {"a stamp and a host, then nothing", "Mar  7 09:05:01 lab-pc-12", "R0 O0 U1 P0"},
      {"a month that is no month", "Foo  7 09:05:01 h orvik[1]: " + k_alice + "  *OK*",
       k_alice_fields + "0 ok; R0 O0 U1 P0"},
      {"a clock of the wrong shape", "Mar  7 9:05:01 h orvik[1]: " + k_alice + "  *OK*",
       k_alice_fields + "0 ok; R0 O0 U1 P0"},
      {"a pid that is not a number", "Mar  7 09:05:01 h orvik[x]: " + k_alice + "  *OK*", "R0 O0 U0 P1"},
      // rsyslog writes a control byte it receives as '#' and three octal digits; orvik escapes its own
      // before sending, so "#011" in a record is text that was logged as such.
      {"text as logged, escapes kept",
       trad + "1#2024-03-07--09:05:00#C#a\\t#011#5# compile /h/m.adb (9 bytes)  ..   *OK*",
       "1|2024-03-07--09:05:00|C|a\\t#011|5|/h|m.adb|9||0 ok @lab-pc-12; R0 O0 U0 P0"},
  };
  line_items items;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    parse_line(c.line, items);
    EXPECT_EQ(render(items), c.expected);
  }
}

TEST(ParseLine, FaultLines) {
  const std::string fault =
      "601219962#2026-12-12--10:31:02#C#alice#1001# regle 2 /home/alice/ada/td3/mission1.adb (412 bytes) 5:4";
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
      // A refusal text's detail runs to the next piece, so the torn first half is part of it.
      {"glued after a refusal text and a torn first half",
       "Erreur avec la commande cd td3" + k_alice.substr(0, 60) + fault, fields + "rule 2 at 5:4; R1 O0 U0 P0"},
      {"glued after a torn first half", k_alice.substr(0, 60) + fault, fields + "rule 2 at 5:4; R0 O0 U1 P0"},
      {"a fault line glued after a first half", k_alice + fault,
       k_alice_fields + "?; " + fields + "rule 2 at 5:4; R0 O0 U0 P0"},
      {"an outcome after a fault line belongs to no entry", fault + "  *OK*", fields + "rule 2 at 5:4; R0 O1 U0 P0"},
      {"an older log's word for it is not an anchor", "1##C#a#5# regles 2 /h/a.adb (1 bytes) 1:1", "R0 O0 U1 P0"},
  };
  line_items items;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    parse_line(c.line, items);
    EXPECT_EQ(render(items), c.expected);
  }
  for (int rule = 1; rule <= usage_log::k_rules; ++rule) {
    SCOPED_TRACE(rule);
    const std::string line = "1##C#a#5# regle " + std::to_string(rule) + " /h/a.adb (1 bytes) 9:1";
    parse_line(line, items);
    EXPECT_EQ(render(items), "1||C|a|5|/h|a.adb|1|rule " + std::to_string(rule) + " at 9:1; R0 O0 U0 P0");
  }
}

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
  line_items items;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    parse_line(c.line, items);
    ASSERT_EQ(items.entries.size(), 1u);
    EXPECT_EQ(items.entries[0].time_offset, c.offset);
    EXPECT_EQ(items.skipped[0], 1);
  }
}

TEST(StampDay, DayOfAStampOrMinusOne) {
  const struct {
    std::string stamp;
    long long day;
  } cases[] = {{"2024-03-07--09:05:00", 20240307}, {"", -1}, {"2024-03-07", -1}, {"2024-03-07--09:05", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    EXPECT_EQ(usage_log::stamp_day(c.stamp), c.day);
  }
}

}  // namespace
