#include "usage_log/write.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(RunRecord, FiveFieldsEachFollowedByHash) {
  const struct {
    std::int64_t time_offset;
    std::string date_stamp, group, login;
    long long uid;
    std::string expected;
  } cases[] = {
      {513950800, "2024-03-07--09:05:00", "C", "alice", 1000, "513950800#2024-03-07--09:05:00#C#alice#1000#"},
      {-42, "2007-11-23--20:57:38", "Zinconnus", "a#b", 0, "-42#2007-11-23--20:57:38#Zinconnus#a#b#0#"},
      {0, "", "S", "", 4294967294LL, "0##S##4294967294#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(usage_log::run_record(c.time_offset, c.date_stamp, c.group, c.login, c.uid), c.expected);
  }
}

TEST(BuildEntry, HeadUpToTheActors) {
  const std::string record = "7#2024-03-07--09:05:00#C#alice#1000#";
  const struct {
    std::string label, directory, source;
    long long size;
    std::string expected;
  } cases[] = {
      {"plain", "/home/alice/tp1", "tp1.adb", 512, record + " compile /home/alice/tp1/tp1.adb (512 bytes) "},
      {"blank in the directory", "/home/alice/tp 2", "jeu.adb", 0,
       record + " compile /home/alice/tp 2/jeu.adb (0 bytes) "},
      {"root directory", "/", "x.adb", 9, record + " compile //x.adb (9 bytes) "},
      {"size unknown", "/d", "y.adb", -1, record + " compile /d/y.adb (-1 bytes) "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(usage_log::build_entry_head(record, c.directory, c.source, c.size), c.expected);
  }
}

TEST(FaultEntry, RuleSourceSizeAndPosition) {
  const std::string record = usage_log::run_record(601219962, "2026-12-12--10:31:02", "C", "alice", 1001);
  const struct {
    std::string label, directory, source;
    int rule;
    long long size;
    std::int64_t line, column;
    std::string expected;
  } cases[] = {
      {"a structural fault", "/home/alice/ada/td3", "mission1.adb", 2, 412, 5, 4,
       "601219962#2026-12-12--10:31:02#C#alice#1001# regle 2 /home/alice/ada/td3/mission1.adb (412 bytes) 5:4"},
      {"the misspelt library, at 1:1", "/h/a b", "p.adb", 7, 30, 1, 1,
       "601219962#2026-12-12--10:31:02#C#alice#1001# regle 7 /h/a b/p.adb (30 bytes) 1:1"},
      {"a size that could not be read", "/", "x.adb", 6, -1, 70000, 123,
       "601219962#2026-12-12--10:31:02#C#alice#1001# regle 6 //x.adb (-1 bytes) 70000:123"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(usage_log::fault_entry(record, c.rule, c.directory, c.source, c.size, c.line, c.column), c.expected);
  }
  // Escaped as any line of the log is: a line end in a directory cannot forge a second line.
  EXPECT_EQ(usage_log::log_line(usage_log::fault_entry("1#d#C#b#2#", 3, "/t\n9#d#C#x#3# regle 1", "p.adb", 4, 2, 5)),
            "1#d#C#b#2# regle 3 /t\\n9#d#C#x#3# regle 1/p.adb (4 bytes) 2:5\n");
}

TEST(SyslogBuildEntry, ActorsCutAfterAWholeName) {
  const std::string head = "H(3 bytes) ", tail = " ..  *OK*";
  const std::vector<std::string> actors = {"ecran", "image", "son"};
  // head + "ecran, image, son" + tail is 11 + 17 + 9 = 37 bytes.
  const struct {
    std::string label;
    std::size_t limit;
    std::string expected;
  } cases[] = {
      {"room to spare", 100, "H(3 bytes) ecran, image, son ..  *OK*"},
      {"exactly the room", 37, "H(3 bytes) ecran, image, son ..  *OK*"},
      {"one byte short: the last name goes", 36, "H(3 bytes) ecran, image ... ..  *OK*"},
      {"room for one name", 35, "H(3 bytes) ecran ... ..  *OK*"},
      {"room for one name, exactly", 29, "H(3 bytes) ecran ... ..  *OK*"},
      {"no room for any name", 28, "H(3 bytes)  ... ..  *OK*"},
      {"not even for the head", 5, "H(3 bytes)  ... ..  *OK*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string entry = usage_log::cut_build_entry(head, actors, tail, c.limit);
    EXPECT_EQ(entry, c.expected);
    if (c.limit >= 24) {
      EXPECT_LE(entry.size(), c.limit);
    }
  }
  EXPECT_EQ(usage_log::cut_build_entry(head, std::vector<std::string>{}, tail, 20), "H(3 bytes)  ..  *OK*");
}

}  // namespace
