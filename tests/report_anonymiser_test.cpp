#include "report/anonymiser.h"

#include "report/pseudonym.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using usage_log::line_items;

// A matcher of alice (1), bob (2), al (3), marie (4), iekos (5), uid 1001 (1) and uid 7 (2).
report::name_matcher sample_matcher() {
  report::name_matcher m;
  for (const auto& [name, pseudonym] : std::vector<std::pair<std::string, std::uint32_t>>{
           {"alice", 1}, {"bob", 2}, {"al", 3}, {"marie", 4}, {"iekos", 5}, {"1001", 1}, {"7", 2}, {"ALICE", 9}}) {
    report::add_name(m, name, "etudiant-" + std::to_string(pseudonym));
  }
  report::finish_matcher(m);
  return m;
}

// The first reading of `lines`: every login and uid learnt, the matcher made.
void learn_all(report::anonymiser& names, const std::vector<std::string>& lines) {
  line_items items;
  for (const std::string& line : lines) {
    usage_log::parse_line(line, items);
    for (const usage_log::log_entry& e : items.entries) report::learn_names(names, e);
  }
  report::finish_names(names);
}

TEST(NameMatcher, LongNamesAnywhereShortOnesAsWholeWordsLetterCaseIgnored) {
  const report::name_matcher m = sample_matcher();
  const struct {
    std::string text, expected;
  } cases[] = {
      {"/home/alice2", "/home/etudiant-12"},
      {"/home/ALICE", "/home/etudiant-1"},
      {"/home/Alice.Martin", "/home/etudiant-1.Martin"},
      {"alice_td3", "etudiant-1_td3"},
      {"tp_alice.adb", "tp_etudiant-1.adb"},
      {"copie_de_alice/alice", "copie_de_etudiant-1/etudiant-1"},
      {"pc-alice", "pc-etudiant-1"},
      {"/home/1001", "/home/etudiant-1"},
      {"td10012", "tdetudiant-12"},
      {"bob", "etudiant-2"},
      {"bobby and Bob.", "bobby and etudiant-2."},
      {"total al-x", "total etudiant-3-x"},
      {"td7 7.adb", "td7 etudiant-2.adb"},
      {"alicebob", "etudiant-1bob"},
      {"aliceALICE", "etudiant-1etudiant-1"},
      {"mariekos", "etudiant-4"},  // overlapping matches: one pseudonym, the first's
      {"xaliceiekos", "xetudiant-1etudiant-5"},
      {"", ""},
      {"nothing here", "nothing here"},
      {"\xc3\xa9lice \xff", "\xc3\xa9lice \xff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out = "<";
    EXPECT_EQ(report::replace_names(m, c.text, out), c.text != c.expected);
    EXPECT_EQ(out, "<" + c.expected);
  }
}

TEST(NameMatcher, ManyNamesSharingPrefixesAndSuffixes) {
  // Names that are suffixes of others send the automaton back along its fallbacks.
  report::name_matcher m;
  const std::vector<std::string> names = {"etu001", "tu001x", "u001", "abcd", "bcde", "cdef", "xabcdefy"};
  for (std::size_t i = 0; i < names.size(); ++i) report::add_name(m, names[i], "etudiant-" + std::to_string(i + 1));
  report::finish_matcher(m);
  const struct {
    std::string text, expected;
  } cases[] = {
      {"etu001", "etudiant-1"},           {"xtu001x", "xetudiant-2"}, {"zu001", "zetudiant-3"},
      {"abcdef", "etudiant-4"},           {"xabcdefy", "etudiant-7"}, {"xabcdefz", "xetudiant-4z"},
      {"etu00etu001", "etu00etudiant-1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string out;
    report::replace_names(m, c.text, out);
    EXPECT_EQ(out, c.expected);
  }
}

// Every field of an entry that the anonymiser rewrites, in order: login, uid, directory, source,
// group, libraries, host.
std::vector<std::string> shown(const usage_log::log_entry& e) {
  return {std::string(e.login), std::string(e.uid),    std::string(e.directory), std::string(e.source),
          std::string(e.group), std::string(e.actors), std::string(e.host)};
}

const std::string k_key = "a site key of 32 bytes, for test";

std::string student(std::string_view login, std::string_view uid) {
  return report::student_pseudonym(k_key, login, uid);
}
std::string uid(std::string_view u) { return report::uid_pseudonym(k_key, u); }

TEST(Anonymise, NoLoginUidOrHomeLeftInAnyTextOfTheEntries) {
  const std::vector<std::string> lines = {
      "1#2024-03-04--09:10:00#C#alice#1001# compile /home/alice2/td1/tp_alice.adb (9 bytes) ecran ..   *OK*",
      "2#2024-03-04--09:10:00#C#bob#1002# compile /home/bob/copie_de_alice/alice.adb (9 bytes) alice ..   *OK*",
      "Mar  4 09:10:01 pc-ALICE orvik[1]: 3##G-bob#Alice#1001# compile /home/Alice.Martin/1001/b.adb (9 bytes)  .. ",
      "4##C#cy#1002# regle 2 /home/1002/cy/cy_td3.adb (9 bytes) 3:1",
      "5##C##1003# compile /srv/a.adb (9 bytes)  .. ",
      "6##C#dan#1004# compile /a.adb (9 bytes)  .. ",
  };
  // A login in a text is the first student seen with it, letter case ignored: alice with 1001.
  const std::string alice = student("alice", "1001"), bob = student("bob", "1002"), cy = student("cy", "1002");
  const std::vector<std::vector<std::string>> expected = {
      {alice, uid("1001"), "td1", "tp_" + alice + ".adb", "C", "ecran", ""},
      {bob, uid("1002"), "copie_de_" + alice, alice + ".adb", "C", alice, ""},
      {student("Alice", "1001"), uid("1001"), uid("1001"), "b.adb", "G-" + bob, "", "pc-" + alice},
      {cy, uid("1002"), cy, cy + "_td3.adb", "C", "", ""},
      {student("", "1003"), uid("1003"), "srv", "a.adb", "C", "", ""},
      {student("dan", "1004"), uid("1004"), "", "a.adb", "C", "", ""},
  };
  report::anonymiser names;
  names.key = k_key;
  learn_all(names, lines);
  EXPECT_EQ(report::check_pseudonyms(names), "");
  line_items items;
  std::size_t at = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    usage_log::parse_line(line, items);
    ASSERT_EQ(items.entries.size(), 1u);
    usage_log::log_entry e = items.entries[0];
    const std::string exercise(report::exercise_of(e.directory, e.source));
    report::anonymise(names, e);
    EXPECT_EQ(shown(e), expected[at++]);
    // The exercise is the same part of the path, cleaned.
    EXPECT_EQ(report::exercise_of(e.directory, e.source), report::anonymised_text(names, exercise));
  }
}

// The entry of `line`, a literal its views point into.
usage_log::log_entry entry_of(std::string_view line) {
  line_items items;
  usage_log::parse_line(line, items);
  return items.entries.at(0);
}

// A compiler error's message may name a student outside quotes, or in a name its cut left whole
// only in part: it is written as its kind, whose names are cleaned too; the file keeps its name.
TEST(Anonymise, ACompilerErrorIsItsKindWithoutLoginOrUid) {
  report::anonymiser names;
  names.key = k_key;
  learn_all(names, {"1##C#alice#1001# compile /home/alice/td1/a.adb (9 bytes)  ..   *OK*",
                    "2##C#cy#1002# compile /home/cy/td1/a.adb (9 bytes)  ..   *OK*"});
  const std::string alice = student("alice", "1001"), cy = student("cy", "1002");
  const struct {
    std::string file, message, kind, shown_file, shown_kind;
  } cases[] = {
      {"a.adb", "\"Alice_Var\" is undefined", "\"_\" is undefined", "a.adb", "\"_\" is undefined"},
      {"/home/alice/td1/alice_tp.adb", "file alice_tp.adb not found", "file alice_tp.adb not found", alice + "_tp.adb",
       "file " + alice + "_tp.adb not found"},
      {"cy.adb", "unit cy of uid 1002 and \"Cy\"", "unit cy of uid N and \"_\"", cy + ".adb",
       "unit " + cy + " of uid N and \"_\""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    report::compiler_error error{.file = c.file, .line = "1", .column = "2", .count = "3", .message = c.message};
    std::string kind = c.kind;
    usage_log::log_entry e = entry_of("3##C#alice#1001# compile /home/alice/td1/a.adb (9 bytes)  ..   *ERREUR* 1");
    report::anonymise(names, e);
    report::anonymise_error(names, error, kind);
    EXPECT_EQ(kind, c.shown_kind);
    EXPECT_EQ(error.message, c.shown_kind);
    EXPECT_EQ(error.file, c.shown_file);
    EXPECT_EQ(error.line, "1");
  }
}

TEST(Anonymise, ALoginSeenOnlyOnTheSecondReadingStillLosesItsLoginAndUid) {
  report::anonymiser names;
  names.key = k_key;
  report::finish_names(names);
  line_items items;
  usage_log::parse_line("1##C#zoe#1009# compile /home/zoe/td1/a.adb (9 bytes)  .. ", items);
  usage_log::log_entry e = items.entries.at(0);
  report::anonymise(names, e);
  EXPECT_EQ(e.login, student("zoe", "1009"));
  EXPECT_EQ(e.uid, uid("1009"));
  EXPECT_EQ(e.directory, "td1");
}

TEST(Anonymise, EachLoginAndUidIsAStudentAndRowsSharingAUidShowIt) {
  // A student who sets USER to another's login must not look like that student once anonymised,
  // and the uid shows whose process it was. mallory names herself alice before alice builds: a
  // text naming alice becomes the first student seen with that login, mallory, whatever entries
  // a filter keeps, since the first reading reads them all.
  const std::vector<std::string> lines = {
      "1##C#alice#1002# compile /h/td1/a.adb (9 bytes)  ..   *OK*",
      "2##C#bob#1001# compile /h/td1/a.adb (9 bytes)  ..   *ERREUR* 4",
      "3##C#alice#1001# compile /h/alice/a.adb (9 bytes)  ..   *ERREUR* 4",
      "4##C#bob#1003# compile /h/1002/a.adb (9 bytes)  ..   *ERREUR* 4",
  };
  const std::vector<std::vector<std::string>> expected = {
      {student("alice", "1002"), uid("1002"), "td1"},
      {student("bob", "1001"), uid("1001"), "td1"},
      {student("alice", "1001"), uid("1001"), student("alice", "1002")},
      {student("bob", "1003"), uid("1003"), uid("1002")},
  };
  report::anonymiser names;
  names.key = k_key;
  learn_all(names, lines);
  line_items items;
  // Entries rewritten as the second reading meets them: all, then those a filter keeps.
  for (const std::vector<std::size_t>& kept : {std::vector<std::size_t>{0, 1, 2, 3}, std::vector<std::size_t>{2, 3}}) {
    for (const std::size_t i : kept) {
      SCOPED_TRACE(lines[i]);
      usage_log::parse_line(lines[i], items);
      ASSERT_EQ(items.entries.size(), 1u);
      usage_log::log_entry e = items.entries[0];
      report::anonymise(names, e);
      EXPECT_EQ((std::vector<std::string>{std::string(e.login), std::string(e.uid), std::string(e.directory)}),
                expected[i]);
    }
  }
  EXPECT_EQ(names.students.size(), 4u);
  EXPECT_EQ(report::check_pseudonyms(names), "");
}

TEST(CheckPseudonyms, TwoStudentsOrTwoUidsWithOnePseudonymAreAnError) {
  using namespace std::string_literals;
  report::anonymiser names;
  names.students = {{"alice\0"
                     "1001"s,
                     "etudiant-0123456789ab"},
                    {"bob\0"
                     "1002"s,
                     "etudiant-0123456789ac"}};
  names.uids = {{"1001", "uid-0123456789ab"}, {"1002", "uid-0123456789ac"}};
  EXPECT_EQ(report::check_pseudonyms(names), "");
  names.uids["1003"] = "uid-0123456789ab";
  EXPECT_EQ(
      report::check_pseudonyms(names),
      "two different uids would both be uid-0123456789ab: under this key their pseudonyms do not tell them apart; "
      "anonymise with another key (every pseudonym then changes)");
  names.students
      ["Alice\0"
       "1001"s] = "etudiant-0123456789ac";
  EXPECT_EQ(report::check_pseudonyms(names),
            "two different students would both be etudiant-0123456789ac: under this key their pseudonyms do not tell "
            "them apart; anonymise with another key (every pseudonym then changes)");
}

}  // namespace
