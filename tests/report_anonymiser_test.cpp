#include "report/anonymiser.h"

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
    report::add_name(m, name, pseudonym);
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
  for (std::size_t i = 0; i < names.size(); ++i) report::add_name(m, names[i], static_cast<std::uint32_t>(i + 1));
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

TEST(Anonymise, NoLoginUidOrHomeLeftInAnyTextOfTheEntries) {
  const std::vector<std::string> lines = {
      "1#2024-03-04--09:10:00#C#alice#1001# compile /home/alice2/td1/tp_alice.adb (9 bytes) ecran ..   *OK*",
      "2#2024-03-04--09:10:00#C#bob#1002# compile /home/bob/copie_de_alice/alice.adb (9 bytes) alice ..   *OK*",
      "Mar  4 09:10:01 pc-ALICE orvik[1]: 3##G-bob#Alice#1001# compile /home/Alice.Martin/1001/b.adb (9 bytes)  .. ",
      "4##C#cy#1002# regle 2 /home/1002/cy/cy_td3.adb (9 bytes) 3:1",
      "5##C##1003# compile /srv/a.adb (9 bytes)  .. ",
      "6##C#dan#1004# compile /a.adb (9 bytes)  .. ",
  };
  // login, uid, directory, source, group, libraries, host
  const std::vector<std::vector<std::string>> expected = {
      {"etudiant-1", "etudiant-1", "td1", "tp_etudiant-1.adb", "C", "ecran", ""},
      {"etudiant-2", "etudiant-2", "copie_de_etudiant-1", "etudiant-1.adb", "C", "etudiant-1", ""},
      {"etudiant-1", "etudiant-1", "etudiant-1", "b.adb", "G-etudiant-2", "", "pc-etudiant-1"},
      {"etudiant-3", "etudiant-2", "etudiant-3", "etudiant-3_td3.adb", "C", "", ""},
      {"etudiant-4", "etudiant-4", "srv", "a.adb", "C", "", ""},
      {"etudiant-5", "etudiant-5", "", "a.adb", "C", "", ""},
  };
  report::anonymiser names;
  learn_all(names, lines);
  line_items items;
  std::size_t at = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    usage_log::parse_line(line, items);
    ASSERT_EQ(items.entries.size(), 1u);
    usage_log::log_entry e = items.entries[0];
    const std::string exercise(report::exercise_of(e.directory, e.source));
    report::anonymise(names, e);
    const std::vector<std::string> shown = {std::string(e.login),  std::string(e.uid),   std::string(e.directory),
                                            std::string(e.source), std::string(e.group), std::string(e.actors),
                                            std::string(e.host)};
    EXPECT_EQ(shown, expected[at++]);
    // The exercise is the same part of the path, cleaned.
    EXPECT_EQ(report::exercise_of(e.directory, e.source), report::anonymised_text(names, exercise));
  }
}

TEST(Anonymise, ALoginSeenOnlyOnTheSecondReadingStillLosesItsLoginAndUid) {
  report::anonymiser names;
  report::finish_names(names);
  line_items items;
  usage_log::parse_line("1##C#zoe#1009# compile /home/zoe/td1/a.adb (9 bytes)  .. ", items);
  usage_log::log_entry e = items.entries.at(0);
  report::anonymise(names, e);
  EXPECT_EQ(e.login, "etudiant-1");
  EXPECT_EQ(e.uid, "etudiant-1");
  EXPECT_EQ(e.directory, "td1");
}

TEST(Anonymise, TwoUidsOfOneLoginKeepTwoPseudonyms) {
  // A student who sets USER to another's login must not look like that student once anonymised.
  const std::vector<std::string> lines = {
      "1##C#bob#1001# compile /h/td1/a.adb (9 bytes)  ..   *OK*",
      "2##C#bob#1002# compile /h/td1/a.adb (9 bytes)  ..   *ERREUR* 4",
      "3##C#mallory#1001# compile /h/td1/a.adb (9 bytes)  ..   *ERREUR* 4",
      "4##C#bob#1003# compile /h/1002/a.adb (9 bytes)  ..   *ERREUR* 4",
  };
  // login, uid, directory
  const std::vector<std::vector<std::string>> expected = {
      {"etudiant-1", "etudiant-1", "td1"},
      {"etudiant-1", "etudiant-3", "td1"},
      {"etudiant-2", "etudiant-1", "td1"},
      {"etudiant-1", "etudiant-4", "etudiant-3"},
  };
  report::anonymiser names;
  learn_all(names, lines);
  line_items items;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    usage_log::parse_line(lines[i], items);
    ASSERT_EQ(items.entries.size(), 1u);
    usage_log::log_entry e = items.entries[0];
    report::anonymise(names, e);
    EXPECT_EQ((std::vector<std::string>{std::string(e.login), std::string(e.uid), std::string(e.directory)}),
              expected[i]);
  }
}

}  // namespace
