#include "analysis/name_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace analysis {
namespace {

std::string joined(const name_list& names) {
  std::string text;
  for (const std::string_view name : names) text += std::string(name) + "|";
  return text;
}

TEST(NameList, PushBackPopAndIterate) {
  name_list names;
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(joined(names), "");
  names.push_back("mission1");
  names.push_back("declare");
  names.push_back("");
  names.push_back("p");
  EXPECT_EQ(names.size(), 4u);
  EXPECT_EQ(names.back(), "p");
  EXPECT_EQ(joined(names), "mission1|declare||p|");
  EXPECT_EQ(names.text(), "mission1 declare  p ");
  names.pop_back();
  EXPECT_EQ(names.back(), "");
  names.pop_back();
  EXPECT_EQ(names.back(), "declare");
  names.pop_back();
  EXPECT_EQ(names.back(), "mission1");
  names.pop_back();
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(names.text(), "");
  EXPECT_EQ(name_list({"a", "b"}), name_list(std::vector<std::string>{"a", "b"}));
}

TEST(NameList, CutAtDotAndReverse) {
  const struct {
    name_list names;
    std::string expected;
  } cases[] = {
      {{}, ""},
      {{"Ada.Text_IO"}, "Ada|"},
      {{"Ada.Text_IO", "Foo.Bar"}, "Foo|Ada|"},
      {{"A", "Bb", "Ccc.D.E", "Dd"}, "Dd|Ccc|Bb|A|"},
      {{"x.1", "Long_Name_Without_Dot", "y"}, "y|Long_Name_Without_Dot|x|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    name_list names = c.names;
    names.cut_at_dot_and_reverse();
    EXPECT_EQ(joined(names), c.expected);
    EXPECT_EQ(names.size(), c.names.size());
  }
}

// Names are turned around several bytes at a time: lists of names of every length from 0 to 17,
// in every order of a few, agree with a plain reversal.
TEST(NameList, ReversalOfNamesOfEveryLength) {
  std::mt19937 rng(17);
  for (int i = 0; i < 3000; ++i) {
    std::vector<std::string> names;
    const std::size_t count = rng() % 9;
    for (std::size_t j = 0; j < count; ++j) {
      std::string name;
      const std::size_t length = rng() % 18;
      for (std::size_t k = 0; k < length; ++k) name += static_cast<char>("abcXYZ019_"[rng() % 10]);
      if (rng() % 4 == 0 && !name.empty()) name[rng() % name.size()] = '.';
      names.push_back(name);
    }
    std::string expected;
    for (auto it = names.rbegin(); it != names.rend(); ++it) expected += it->substr(0, it->find('.')) + "|";
    name_list list(names);
    SCOPED_TRACE(list.text());
    list.cut_at_dot_and_reverse();
    ASSERT_EQ(joined(list), expected);
  }
}

// Joined in place, the names are moved within their own buffer: whatever the names and the
// lengths of the head, separator and tail, the text is the plain concatenation.
TEST(NameList, JoinInPlace) {
  std::mt19937 rng(5);
  for (int i = 0; i < 2000; ++i) {
    std::vector<std::string> names(rng() % 7);
    for (std::string& name : names) name = std::string(rng() % 12, static_cast<char>('a' + rng() % 26));
    const std::string head(rng() % 40, 'H');
    const std::string separator = std::vector<std::string>{", ", " ", ",", " | "}[rng() % 4];
    const std::string tail = std::string(rng() % 20, 'T') + "\n";
    std::string expected = head;
    for (std::size_t j = 0; j < names.size(); ++j) expected += (j == 0 ? "" : separator) + names[j];
    expected += tail;
    name_list list(names);
    SCOPED_TRACE(list.text());
    EXPECT_EQ(list.join_in_place(head, separator, tail), expected);
    EXPECT_EQ(list.text(), expected);
    EXPECT_TRUE(list.empty());
  }
}

TEST(NameList, LowerCaseChangesOnlyAsciiCapitals) {
  name_list names{"Ada", "TARVO_Text", "\xC3\x89tat_9"};
  names.lower_case();
  EXPECT_EQ(joined(names), "ada|tarvo_text|\xC3\x89tat_9|");
}

// A million names cost their bytes and a blank each, and reversing them moves no name twice.
TEST(NameList, AMillionNamesTakeTheirOwnBytes) {
  name_list names;
  for (int i = 0; i < 1'000'000; ++i) names.push_back("N" + std::to_string(i) + ".Enfant");
  const std::size_t bytes = names.text().size();
  names.cut_at_dot_and_reverse();
  EXPECT_EQ(names.size(), 1'000'000u);
  EXPECT_EQ(*names.begin(), "N999999");
  EXPECT_EQ(names.back(), "N0");
  EXPECT_EQ(names.text().size(), bytes - 1'000'000u * 7);
}

}  // namespace
}  // namespace analysis
