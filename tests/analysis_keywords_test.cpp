#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/keywords.h"

namespace analysis {
namespace {

const std::vector<std::string> k_reserved = {
    "ABORT",     "ABS",     "ABSTRACT", "ACCEPT",    "ACCESS",  "ALIASED",   "ALL",       "AND",     "ARRAY",  "AT",
    "BEGIN",     "BODY",    "CASE",     "CONSTANT",  "DECLARE", "DELAY",     "DELTA",     "DIGITS",  "DO",     "ELSE",
    "ELSIF",     "END",     "ENTRY",    "EXCEPTION", "EXIT",    "FOR",       "FUNCTION",  "GENERIC", "GOTO",   "IF",
    "IN",        "IS",      "LIMITED",  "LOOP",      "MOD",     "NEW",       "NOT",       "NULL",    "OF",     "OR",
    "OTHERS",    "OUT",     "PACKAGE",  "PRAGMA",    "PRIVATE", "PROCEDURE", "PROTECTED", "RAISE",   "RANGE",  "RECORD",
    "REM",       "RENAMES", "REQUEUE",  "RETURN",    "REVERSE", "SELECT",    "SEPARATE",  "SUBTYPE", "TAGGED", "TASK",
    "TERMINATE", "THEN",    "TYPE",     "UNTIL",     "USE",     "WHEN",      "WHILE",     "WITH",    "XOR"};

std::string lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

TEST(Keywords, TableHoldsTheReservedWordsInOrderAndNothingElse) {
  init_keyword_table();
  const hashtable& table = keyword_table();
  EXPECT_EQ(table.buckets.size(), 149u);
  std::vector<std::string> keys;
  for (const hashtable::entry& e : table.entries) {
    keys.push_back(e.key);
    EXPECT_EQ(e.value, token_kind::Keyword) << e.key;
  }
  EXPECT_EQ(keys, k_reserved);
  for (const std::string& word : k_reserved) {
    SCOPED_TRACE(word);
    ASSERT_NE(find(table, word), nullptr);
    EXPECT_EQ(*find(table, word), token_kind::Keyword);
    EXPECT_EQ(find(table, lower(word)), nullptr);  // keys are upper case; callers fold
  }
}

TEST(Keywords, AnyLetterCaseOfAReservedWordAndNothingElse) {
  struct row {
    std::string word;
    bool reserved;
  };
  std::vector<row> rows = {{"Begin", true},         {"pROCEDURe", true}, {"Interface", false}, {"overriding", false},
                           {"synchronized", false}, {"some", false},     {"BEGINS", false},    {"BEGI", false},
                           {"P.ALL", false},        {"A", false},        {"", false},          {"TERMINATED", false},
                           {"END_", false},         {"\xC9ND", false}};
  for (const std::string& word : k_reserved) {
    rows.push_back({word, true});
    rows.push_back({lower(word), true});
  }
  for (const row& r : rows) {
    SCOPED_TRACE(r.word);
    EXPECT_EQ(is_keyword(r.word), r.reserved);
  }
}

TEST(Keywords, HashtableKeepsEveryPairWhenItGrows) {
  hashtable table = create_hashtable(1, {{"A", token_kind::Ident}, {"B", token_kind::Number}});
  for (int i = 0; i < 500; ++i) add(table, "K" + std::to_string(i), token_kind::Comma);
  EXPECT_GT(table.buckets.size(), 1u);
  ASSERT_NE(find(table, "A"), nullptr);
  EXPECT_EQ(*find(table, "A"), token_kind::Ident);
  EXPECT_EQ(*find(table, "B"), token_kind::Number);
  for (int i = 0; i < 500; ++i) {
    const token_kind* const kind = find(table, "K" + std::to_string(i));
    ASSERT_NE(kind, nullptr) << i;
    EXPECT_EQ(*kind, token_kind::Comma);
  }
  EXPECT_EQ(find(table, "K500"), nullptr);
}

}  // namespace
}  // namespace analysis
