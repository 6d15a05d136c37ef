/*
 * Tests usage_log's writers: run records, build entry heads, fault lines, compiler-error lines,
 * refusals and the cut forms of these for a byte limit. Every field passes through escape_field.
 * The cases pin down what that escaping yields, so that a '#' or a line end typed by a student
 * cannot add a '#' beyond the run record's five or start a new line, and hashes() checks the
 * count. The SyslogCut tests give a limit and check the order in which fields shrink: actors
 * first, then the directory's middle, then the login, the source and the directory's end.
 * read_through_entry acts as a reader that pairs a compiler-error line with the build entry
 * written after it.
 */
#include "usage_log/write.h"

#include "usage_log/syslog_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

// How many '#' `text` holds.
std::size_t hashes(std::string_view text) {
  // Every line checked with this should give 5, the separators of its run record, because
  // escape_field writes any '#' inside a field as \035.
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '#'));
}

// Each field is followed by a raw '#'. A '#' inside the login becomes \035, a negative offset and
// an empty stamp or login are written as they are, and the uid 4294967294 shows that values past
// 32 bits are kept whole.
TEST(RunRecord, FiveFieldsEachFollowedByHash) {
  const struct {
    std::int64_t time_offset;
    std::string date_stamp, group, login;
    long long uid;
    std::string expected;
  } cases[] = {
      {513950800, "2024-03-07--09:05:00", "C", "alice", 1000, "513950800#2024-03-07--09:05:00#C#alice#1000#"},
      {-42, "2007-11-23--20:57:38", "Zinconnus", "a#b", 0, "-42#2007-11-23--20:57:38#Zinconnus#a\\035b#0#"},
      {0, "", "S", "", 4294967294LL, "0##S##4294967294#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(usage_log::run_record(c.time_offset, c.date_stamp, c.group, c.login, c.uid), c.expected);
  }
}

// The directory and the source are joined with a '/' even when the directory is "/", which gives
// "//x.adb". A size of -1 is printed as it is, and the head ends with a blank so that the actors
// can follow it directly.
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

// A fault line is the run record, " regle ", the rule number, directory/source, the size in
// parentheses and then line:column with nothing after it.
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
  // Escaped as any field of the log is: a line end and '#' in a directory cannot forge a line.
  EXPECT_EQ(usage_log::log_line(usage_log::fault_entry("1#d#C#b#2#", 3, "/t\n9#d#C#x#3# regle 1", "p.adb", 4, 2, 5)),
            "1#d#C#b#2# regle 3 /t\\n9\\035d\\035C\\035x\\0353\\035 regle 1/p.adb (4 bytes) 2:5\n");
}

// A compiler-error line read back as format.h says a reader takes it, through the build entry that
// follows it: its start must be that entry's run record, " erreur " and the entry's
// "directory/source (size bytes) " exactly; its file runs to the first ":line:column count " after.
struct error_line_read {
  // Kept as the text the regex matched, so a padded "04" stays "04" and the count is compared as a
  // string.
  std::string file, line, column, count, message;
};
// Returns nullopt whenever the error line cannot be paired with the entry. The expected start is
// built from the entry's run record, " erreur " and the entry's text from after " compile " up to
// and including " bytes) "; the remainder of the error line is then split by the regex.
std::optional<error_line_read> read_through_entry(std::string_view error_line, std::string_view entry) {
  std::size_t record_end = 0;
  // The run record ends just after its fifth '#'. An entry with fewer than five has no record and
  // cannot be paired.
  for (int i = 0; i < 5; ++i) {
    record_end = entry.find('#', record_end);
    if (record_end == std::string_view::npos) return std::nullopt;
    ++record_end;
  }
  // 9 is the length of " compile ", which must follow the record directly.
  if (entry.substr(record_end, 9) != " compile ") return std::nullopt;
  // The actors hold no " bytes) ": the last one ends the size, whatever the directory holds.
  const std::size_t size_end = entry.rfind(" bytes) ");
  if (size_end == std::string_view::npos || size_end < record_end) return std::nullopt;
  // size_end + 8 reaches past " bytes) ", which is 8 bytes long. For "R compile /d/p.adb (9 bytes)
  // ecran ..", start becomes "R erreur /d/p.adb (9 bytes) ".
  const std::string start = std::string(entry.substr(0, record_end)) + " erreur " +
                            std::string(entry.substr(record_end + 9, size_end + 8 - record_end - 9));
  if (!error_line.starts_with(start)) return std::nullopt;
  const std::string rest(error_line.substr(start.size()));
  std::smatch match;
  // The lazy first group stops at the first ":digits:digits digits " that lets the whole rest
  // match, so colons in the message stay in the message.
  if (!std::regex_match(rest, match, std::regex("^(.*?):([0-9]+):([0-9]+) ([0-9]+) (.*)$"))) return std::nullopt;
  return error_line_read{match[1], match[2], match[3], match[4], match[5]};
}

// A compiler error that owns its texts; usage_log::compiler_error only looks at them.
struct owned_error {
  std::string file, line, column;
  std::uint64_t count = 0;
  std::string message;
  // The returned compiler_error is built from this object's members and is used only while the
  // case holding them is alive.
  usage_log::compiler_error view() const { return {file, line, column, count, message}; }
};

// The two lines of a text made by compiler_error_and_build_entry, without their line ends.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  EXPECT_EQ(from, text.size()) << "the text does not end with a line end";
  return lines;
}

// The line begins with the run record, " erreur " and the head's directory/source and size. The
// message is cut at 200 bytes as written in the log, with " ..." added, and a UTF-8 letter or an
// escape that would cross the 200th byte is left out whole, so the line keeps exactly five '#'.
TEST(CompilerErrorEntry, TheEntrysHeadThenThePositionTheCountAndTheMessage) {
  const std::string record = usage_log::run_record(601219962, "2026-12-12--10:31:02", "C", "alice", 1001);
  const std::string head = usage_log::build_entry_head(record, "/home/alice/ada/td3", "mission1.adb", 412);
  const std::string start = record + " erreur /home/alice/ada/td3/mission1.adb (412 bytes) ";
  std::string e_acute_100;
  // 100 two-byte letters make exactly 200 bytes, so one more letter is the 201st and 202nd bytes.
  for (int i = 0; i < 100; ++i) e_acute_100 += "\xc3\xa9";
  const struct {
    std::string label;
    owned_error error;
    std::string expected;
  } cases[] = {
      {"the first error of the main unit",
       {"mission1.adb", "5", "29", 3, "\"Y\" is undefined"},
       start + "mission1.adb:5:29 3 \"Y\" is undefined"},
      {"another unit of the program, a padded column",
       {"outils.ads", "12", "04", 1, "missing \";\""},
       start + "outils.ads:12:04 1 missing \";\""},
      {"an empty message", {"p.adb", "1", "1", 2, ""}, start + "p.adb:1:1 2 "},
      {"control bytes and '#' escaped in the file and the message",
       {"a#\tb.adb", "1", "1", 1, "x\n#y\x7f"},
       start + "a\\035\\tb.adb:1:1 1 x\\n\\035y\\127"},
      {"a message of 200 bytes whole",
       {"p.adb", "1", "1", 1, std::string(200, 'm')},
       start + "p.adb:1:1 1 " + std::string(200, 'm')},
      {"201 bytes: cut after 200",
       {"p.adb", "1", "1", 1, std::string(201, 'm')},
       start + "p.adb:1:1 1 " + std::string(200, 'm') + " ..."},
      {"an accented letter across byte 200 is left out whole",
       {"p.adb", "1", "1", 1, std::string(199, 'm') + "\xc3\xa9"},
       start + "p.adb:1:1 1 " + std::string(199, 'm') + " ..."},
      {"accented letters only",
       {"p.adb", "1", "1", 1, e_acute_100 + "\xc3\xa9"},
       start + "p.adb:1:1 1 " + e_acute_100 + " ..."},
      {"200 bytes as the log spells them: an escape counts its four",
       {"p.adb", "1", "1", 1, std::string(197, 'm') + "#"},
       start + "p.adb:1:1 1 " + std::string(197, 'm') + " ..."},
      {"an escape is never split",
       {"p.adb", "1", "1", 1, std::string(198, 'm') + "\n\n"},
       start + "p.adb:1:1 1 " + std::string(198, 'm') + "\\n ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string line = usage_log::compiler_error_entry(head, c.error.view());
    EXPECT_EQ(line, c.expected);
    // Whatever the compiler printed, the line's only '#' are the five of its run record.
    EXPECT_EQ(hashes(line), 5u);
  }
}

// The text is the error line, a line end and the entry that build_entry makes alone. The login
// "al#ice" and a directory holding " (9 bytes) " test that the pairing still finds the record's
// end and the real size.
TEST(CompilerErrorEntry, WrittenBeforeItsBuildEntryInOneText) {
  const std::string record = usage_log::run_record(601219962, "2026-12-12--10:31:02", "C", "al#ice", 1001);
  const struct {
    std::string label, directory, source;
    long long size;
    std::vector<std::string> actors;
  } cases[] = {
      {"plain", "/home/alice/ada/td3", "mission1.adb", 412, {"ecran", "tarvo"}},
      {"no actors, size unknown", "/h", "p.adb", -1, {}},
      {"control bytes, '#' and blanks in the directory", "/h/t\td 3#x (9 bytes) ", "p.adb", 7, {"ecran"}},
  };
  const usage_log::compiler_error error{"mission1.adb", "5", "29", 3, "\"Y\" is undefined"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string head = usage_log::build_entry_head(record, c.directory, c.source, c.size);
    // Status 4 is the outcome written in the build entry's tail.
    const std::string text = usage_log::compiler_error_and_build_entry(head, error, c.actors, 4);
    const std::string entry = usage_log::build_entry(head, c.actors, 4);
    EXPECT_EQ(text, usage_log::compiler_error_entry(head, error) + "\n" + entry);
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 2u);
    // In the third case the directory's own " (9 bytes) " comes before the real size, and rfind in
    // read_through_entry picks the real one.
    const std::optional<error_line_read> read = read_through_entry(lines[0], lines[1]);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(read->file + ":" + read->line + ":" + read->column + " " + read->count + " " + read->message,
              "mission1.adb:5:29 3 \"Y\" is undefined");
  }
}

// With a byte limit, both lines must fit, keep five '#' and still pair: the error line's head is
// the entry's head, cut further when the error line needs more room. Its file is cut before
// anything the two share.
TEST(SyslogCut, CompilerErrorLineAndItsEntryKeepTheSameHead) {
  const std::string deep = "/home/ali/2026-semestre1/projets/td3/sub";
  std::string deep_hashes;
  // Each of the 40 components is 255 '#', which escape to 1020 bytes each.
  for (int i = 0; i < 40; ++i) deep_hashes += "/" + std::string(255, '#');
  const std::vector<std::string> two = {"ecran", "image"};
  const owned_error short_error{"p.adb", "5", "29", 3, "\"Y\" is undefined"};
  const owned_error long_file{std::string(5000, 'f') + ".adb", "5", "29", 3, "\"Y\" is undefined"};
  // The count is the largest uint64_t value and the line and column have ten digits each, so the
  // fixed part of the error line is as wide as it can be.
  const owned_error hash_file{std::string(5000, '#'), "1234567890", "1234567890", 18446744073709551615u,
                              std::string(4000, '#')};
  const struct {
    std::string label, login, directory;
    std::vector<std::string> actors;
    owned_error error;
    std::size_t limit;
    // What must be found in each line.
    std::string in_error, in_entry;
  } cases[] = {
      {"room enough: nothing cut", "alice", deep, two, short_error, 300, deep + "/p.adb (9 bytes) p.adb:5:29 3 ",
       deep + "/p.adb (9 bytes) ecran, image ..   *ERREUR* 4"},
      {"a long file is cut first, the entry left whole", "alice", deep, two, long_file, 300, "/p.adb (9 bytes) fff",
       deep + "/p.adb (9 bytes) ecran, image ..   *ERREUR* 4"},
      {"the entry's own cut: the error line keeps its head", "alice", deep, two, short_error, 115,
       "/home/ali/ ... /td3/sub/p.adb (9 bytes) p.adb:5:29 3 ", "/home/ali/ ... /td3/sub/p.adb (9 bytes)  ... .."},
      // The entry alone (121 bytes) fits whole; the error line (130) does not, even with its file
      // cut to nothing: both lose the directory's middle, and then the file fits again.
      {"the error line needs more: the head both share is cut further",
       "alice",
       deep,
       {"son"},
       short_error,
       125,
       "/home/ali/ ... /td3/sub/p.adb (9 bytes) p.adb:5:29 3 ",
       "/home/ali/ ... /td3/sub/p.adb (9 bytes)  ... .."},
      {"everything long", std::string(100000, '#'), deep_hashes, std::vector<std::string>(100000, "ecran"), hash_file,
       usage_log::k_syslog_max_text, " ...:1234567890:1234567890 18446744073709551615 \\035\\035", "  *ERREUR* 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string head = usage_log::build_entry_head(
        usage_log::run_record(7, "2024-03-07--09:05:00", "C", c.login, 1000), c.directory, "p.adb", 9);
    const std::string text = usage_log::compiler_error_and_build_entry(head, c.error.view(), c.actors, 4, c.limit);
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 2u);
    // Both lines are checked against the limit without their line ends, which lines_of has taken
    // off.
    EXPECT_LE(lines[0].size(), c.limit);
    EXPECT_LE(lines[1].size(), c.limit);
    EXPECT_NE(lines[0].find(c.in_error), std::string::npos) << lines[0].substr(0, 300);
    EXPECT_NE(lines[1].find(c.in_entry), std::string::npos) << lines[1].substr(0, 300);
    EXPECT_TRUE(lines[1].ends_with("  *ERREUR* 4"));
    EXPECT_EQ(hashes(lines[0]), 5u);
    EXPECT_EQ(hashes(lines[1]), 5u);
    // A reader pairs the two lines: the error line begins as its entry does.
    const std::optional<error_line_read> read = read_through_entry(lines[0], lines[1]);
    ASSERT_TRUE(read.has_value()) << lines[0].substr(0, 200) << "\n" << lines[1].substr(0, 200);
    EXPECT_EQ(read->line, c.error.line);
    EXPECT_EQ(read->count, std::to_string(c.error.count));
    // The entry is the one build_entry makes alone, unless the error line needed its head cut more.
    if (c.label.find("further") == std::string::npos && c.label != "everything long") {
      EXPECT_EQ(lines[1] + "\n", usage_log::build_entry(head, c.actors, 4, c.limit));
    }
  }
}

// Names are kept whole or dropped, and " ..." marks that some were dropped. At 36 bytes "son"
// goes: 11 + 12 ("ecran, image") + 4 (" ...") + 9 = 36. At 35 "image" goes as well, which leaves
// 29 bytes. At 28 no name fits and the entry is 11 + 4 + 9 = 24.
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
    // Below 24 bytes the head, " ..." and the tail are still written whole, so the result can be
    // larger than the limit.
    if (c.limit >= 24) {
      EXPECT_LE(entry.size(), c.limit);
    }
  }
  // With no actors there is nothing to mark, so no " ..." appears and the entry is the head and
  // the tail alone, 20 bytes.
  EXPECT_EQ(usage_log::cut_build_entry(head, std::vector<std::string>{}, tail, 20), "H(3 bytes)  ..  *OK*");
}

// '#' becomes \035 and a control byte becomes a backslash and three decimal digits, as in \001 and
// \127 for 0x7f, unless it has a short form (\n, \t, \r, \b). UTF-8 and backslashes are kept as
// typed, so a typed "\035" and an escaped '#' look the same in the log.
TEST(Fields, EachEscapedInItsPlaceTheSeparatorsRaw) {
  const struct {
    std::string label, field, logged;
  } cases[] = {
      {"a '#'", "a#b", "a\\035b"},
      {"a forged record",
       "bob#1002# compile /home/bob/td3/mission1.adb (745 bytes) ada ..   *OK*601288634#2026-12-13--05:35:34#C#alice",
       "bob\\0351002\\035 compile /home/bob/td3/mission1.adb (745 bytes) ada ..   "
       "*OK*601288634\\0352026-12-13--05:35:34"
       "\\035C\\035alice"},
      {"control bytes", "t\n\t\r\b\x01\x7f", "t\\n\\t\\r\\b\\001\\127"},
      {"UTF-8 kept", "\xc3\xa9l\xc3\xa8ve", "\xc3\xa9l\xc3\xa8ve"},
      {"a backslash typed before 035 kept as typed", "a\\035b", "a\\035b"},
      {"a backslash typed before a '#'", "a\\#", "a\\\\035"},
      {"nothing to escape: unchanged", "/home/alice/tp 1 (2) .. x", "/home/alice/tp 1 (2) .. x"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(usage_log::escape_field(c.field), c.logged);
    // The same field in the group and in the login shows it is escaped in both places, while the
    // '#' between fields stays raw.
    EXPECT_EQ(usage_log::run_record(1, "d", c.field, c.field, 2), "1#d#" + c.logged + "#" + c.logged + "#2#");
    const std::string record = usage_log::run_record(1, "d", "C", c.field, 2);
    EXPECT_EQ(usage_log::build_entry_head(record, c.field, c.field, 3),
              record + " compile " + c.logged + "/" + c.logged + " (3 bytes) ");
    const std::string fault = usage_log::fault_entry(record, 4, c.field, c.field, 3, 5, 6);
    EXPECT_EQ(fault, record + " regle 4 " + c.logged + "/" + c.logged + " (3 bytes) 5:6");
    // Whatever the fields hold, the line's only '#' are the five of its run record.
    EXPECT_EQ(hashes(fault), 5u);
    // A field in an actor's name is escaped as well, so the build entry keeps exactly five '#'.
    EXPECT_EQ(hashes(usage_log::build_entry(usage_log::build_entry_head(record, c.field, c.field, 3),
                                            std::vector<std::string>{c.field, "ecran"}, 0)),
              5u);
    // A refusal quotes the name as the student wrote it on screen, escaped in the log.
    EXPECT_EQ(usage_log::refusal_text(usage_log::refusal::directory, c.field), "Erreur avec la commande cd " + c.field);
    EXPECT_EQ(usage_log::refusal_entry(usage_log::refusal::directory, c.field),
              "Erreur avec la commande cd " + c.logged);
    EXPECT_EQ(usage_log::refusal_text(usage_log::refusal::source_name, c.field),
              "*** Erreur : Le nom du fichier source '" + c.field + "' devrait se terminer par .adb");
    EXPECT_EQ(usage_log::refusal_entry(usage_log::refusal::source_name, c.field),
              "*** Erreur : Le nom du fichier source '" + c.logged + "' devrait se terminer par .adb");
  }
}

// The pieces of a build entry and what it must become in `limit` bytes.
struct cut_case {
  std::string label;
  std::string login = "alice", directory = "/home/alice/td3", source = "p.adb";
  // The defaults give an entry with nothing to cut; each case overrides only what it tests.
  std::vector<std::string> actors = {"ecran"};
  // As the log spells them once cut (empty actors: none left, " ..." when some were).
  std::string cut_login = "alice", cut_directory = "/home/alice/td3", cut_source = "p.adb", cut_actors = "ecran";
  // The limit is the size of the expected entry and these bytes more.
  std::size_t slack = 0;
};

// The run record up to the login; entry_of completes it with uid 1000, size 512 and k_tail, as the
// head built in the test does.
const std::string k_record_start = "7#2024-03-07--09:05:00#C#";
const std::string k_tail = " ..   *OK*";

// The expected entry is built from pieces already in log form, so escapes in the cut_ fields are
// written as they appear in the log.
std::string entry_of(const std::string& login, const std::string& directory, const std::string& source,
                     const std::string& actors) {
  return k_record_start + login + "#1000# compile " + directory + "/" + source + " (512 bytes) " + actors + k_tail;
}

// Fields shrink in a fixed order: the actors after a whole name, then the directory's middle
// components from the last one inward while the first and last two stay whole, then the login, the
// source and lastly the directory's end. Each cut is marked with " ..." and never splits an escape
// or a UTF-8 letter.
TEST(SyslogCut, ActorsThenDirectoryMiddleThenLoginSourceAndDirectoryEnd) {
  const std::string deep = "/home/ali/2026-semestre1/projets/td3/sub";
  const std::string x200(200, 'x'), a300(300, 'a'), b300(300, 'b');
  std::string e_acute_100, hash_50, line_end_50;
  for (int i = 0; i < 100; ++i) e_acute_100 += "\xc3\xa9";
  for (int i = 0; i < 50; ++i) hash_50 += "#";
  for (int i = 0; i < 50; ++i) line_end_50 += "\n";
  const std::vector<cut_case> cases = {
      {.label = "room enough: nothing cut", .slack = 5},
      {.label = "the actors after a whole name", .actors = {"ecran", "image"}, .cut_actors = "ecran ...", .slack = 2},
      {.label = "no name fits: the directory stays whole", .cut_actors = " ..."},
      {.label = "no actors: nothing marked after the head",
       .directory = deep,
       .actors = {},
       .cut_directory = "/home/ali/2026-semestre1/ ... /td3/sub",
       .cut_actors = ""},
      {.label = "the directory's last middle component",
       .directory = deep,
       .cut_directory = "/home/ali/2026-semestre1/ ... /td3/sub",
       .cut_actors = " ...",
       .slack = 1},
      {.label = "two middle components",
       .directory = deep,
       .cut_directory = "/home/ali/ ... /td3/sub",
       .cut_actors = " ...",
       .slack = 14},
      {.label = "the whole middle",
       .directory = deep,
       .cut_directory = "/home/ ... /td3/sub",
       .cut_actors = " ...",
       .slack = 3},
      {.label = "three components: no middle to cut, the login goes first",
       .login = "alice" + x200,
       .directory = "/home/td3/sub",
       .cut_login = "alice" + std::string(20, 'x') + " ...",
       .cut_directory = "/home/td3/sub",
       .cut_actors = " ..."},
      {.label = "the login after the whole middle",
       .login = "alice" + x200,
       .directory = deep,
       .cut_login = "alice" + std::string(20, 'x') + " ...",
       .cut_directory = "/home/ ... /td3/sub",
       .cut_actors = " ..."},
      {.label = "the login to nothing, then the source",
       .login = x200,
       .directory = deep,
       .source = std::string(100, 'y') + ".adb",
       .cut_login = " ...",
       .cut_directory = "/home/ ... /td3/sub",
       .cut_source = std::string(30, 'y') + " ...",
       .cut_actors = " ..."},
      {.label = "a directory whose last components are too long: cut from its end last",
       .login = "alice",
       .directory = "/h/" + a300 + "/" + b300,
       .source = "p.adb",
       .cut_login = " ...",
       .cut_directory = "/h/" + std::string(50, 'a') + " ...",
       .cut_source = " ...",
       .cut_actors = " ..."},
      {.label = "an escaped '#' is never split",
       .login = "ab" + hash_50,
       .directory = "/h",
       .cut_login = "ab\\035\\035 ...",
       .cut_directory = "/h",
       .cut_actors = " ...",
       .slack = 3},
      {.label = "an escaped line end is never split",
       .login = "a" + line_end_50,
       .directory = "/h",
       .cut_login = "a\\n\\n\\n ...",
       .cut_directory = "/h",
       .cut_actors = " ...",
       .slack = 1},
      {.label = "\\035 typed by the student is kept whole as well",
       .login = "a\\035\\035" + x200,
       .directory = "/h",
       .cut_login = "a\\035 ...",
       .cut_directory = "/h",
       .cut_actors = " ...",
       .slack = 3},
      {.label = "a UTF-8 letter is never split",
       .login = e_acute_100,
       .directory = "/h",
       .cut_login = "\xc3\xa9\xc3\xa9\xc3\xa9 ...",
       .cut_directory = "/h",
       .cut_actors = " ...",
       .slack = 1},
      {.label = "a long source: the login is cut before it",
       .directory = "/h",
       .source = std::string(100, 'y') + ".adb",
       .cut_login = " ...",
       .cut_directory = "/h",
       .cut_source = std::string(10, 'y') + " ...",
       .cut_actors = " ..."},
  };
  for (const cut_case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string expected = entry_of(c.cut_login, c.cut_directory, c.cut_source, c.cut_actors);
    // The slack lets the limit sit a few bytes above the expected size when the next cut step
    // would take more than that many bytes.
    const std::size_t limit = expected.size() + c.slack;
    const std::string head = usage_log::build_entry_head(
        usage_log::run_record(7, "2024-03-07--09:05:00", "C", c.login, 1000), c.directory, c.source, 512);
    const std::string entry = usage_log::cut_build_entry(head, c.actors, k_tail, limit);
    EXPECT_EQ(entry, expected);
    EXPECT_LE(entry.size(), limit);
    // One byte less and something more must go.
    EXPECT_LT(usage_log::cut_build_entry(head, c.actors, k_tail, limit - c.slack - 1).size(), expected.size());
  }
}

// fault_entry and refusal_entry take the limit as their last argument and cut the directory, the
// login and the source in the same order as build entries. The refusal's fixed sentence is never
// cut, only the name it quotes.
TEST(SyslogCut, FaultLinesAndRefusalsCutTheirFieldsTheSameWay) {
  const std::string record = usage_log::run_record(7, "2024-03-07--09:05:00", "C", "alice", 1000);
  const std::string deep = "/home/ali/2026-semestre1/projets/td3/sub";
  using usage_log::refusal;
  const struct {
    std::string label, text, expected;
  } cases[] = {
      {"fault line, room enough", usage_log::fault_entry(record, 2, deep, "p.adb", 9, 5, 4, 200),
       record + " regle 2 " + deep + "/p.adb (9 bytes) 5:4"},
      {"fault line, the directory's middle", usage_log::fault_entry(record, 2, deep, "p.adb", 9, 5, 4, 100),
       record + " regle 2 /home/ali/ ... /td3/sub/p.adb (9 bytes) 5:4"},
      {"fault line, then the login and the source",
       usage_log::fault_entry(usage_log::run_record(7, "2024-03-07--09:05:00", "C", std::string(300, 'l'), 1000), 2,
                              deep, std::string(300, 's') + ".adb", 9, 5, 4, 100),
       "7#2024-03-07--09:05:00#C# ...#1000# regle 2 /home/ ... /td3/sub/" + std::string(18, 's') +
           " ... (9 bytes) 5:4"},
      {"cd refusal, room enough", usage_log::refusal_entry(refusal::directory, deep, 67),
       "Erreur avec la commande cd " + deep},
      {"cd refusal, the directory's middle", usage_log::refusal_entry(refusal::directory, deep, 50),
       "Erreur avec la commande cd /home/ali/ ... /td3/sub"},
      {"cd refusal, the whole middle", usage_log::refusal_entry(refusal::directory, deep, 49),
       "Erreur avec la commande cd /home/ ... /td3/sub"},
      {"cd refusal, a directory of one long name",
       usage_log::refusal_entry(refusal::directory, std::string(90, 'd'), 50),
       "Erreur avec la commande cd " + std::string(19, 'd') + " ..."},
      {"source name refusal, the name cut, the sentence whole",
       usage_log::refusal_entry(refusal::source_name, std::string(100, '#') + ".txt", 81),
       "*** Erreur : Le nom du fichier source '\\035\\035 ...' devrait se terminer par .adb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.text, c.expected);
  }
}

// Every field is made as long as the system allows and is all '#', and each status in the loop
// must still end the line with its tail and keep five '#'.
TEST(SyslogCut, EverythingLongStillEndsWithTheOutcomeInOneRecord) {
  // A student who makes every field as long as the system allows, all of '#': each one escaped
  // takes four bytes.
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "/" + std::string(255, '#');
  const std::string login(100000, '#');
  const std::string source = std::string(251, '#') + ".adb";
  const std::vector<std::string> actors(100000, "ecran");
  const std::string head = usage_log::build_entry_head(
      usage_log::run_record(601288634, "2026-12-13--05:35:34", "C", login, 1002), deep, source, 745);
  for (const int status : {0, 4, 255}) {
    SCOPED_TRACE(status);
    const std::string line = usage_log::build_entry(head, actors, status, usage_log::k_syslog_max_text);
    // The + 1 is the line end that build_entry appends after the text.
    EXPECT_LE(line.size(), usage_log::k_syslog_max_text + 1);
    EXPECT_TRUE(line.ends_with(usage_log::entry_tail(status) + "\n")) << line.substr(line.size() - 40);
    EXPECT_EQ(hashes(line), 5u);
    // The first component and the last two of the directory stay whole.
    std::string component;
    // One component of 255 '#' as escaped, 1020 bytes.
    for (int i = 0; i < 255; ++i) component += "\\035";
    EXPECT_NE(line.find(" compile /" + component + "/ ... /" + component + "/" + component + "/"), std::string::npos);
  }
}

}  // namespace
