/*
 * Checks the reserved-word table and the `is_keyword` predicate. The table must equal `k_reserved`
 * entry for entry. `is_keyword` must accept each reserved word as listed, fully lower-cased and in
 * hand-picked mixed case. It must reject words reserved only in later language revisions, prefixes
 * and extensions, dotted names, the empty string, single letters and non-ASCII bytes. The near
 * misses share a reserved word's first letter and length, or differ from one by a single byte, so
 * a check limited to those properties would wrongly accept them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/keywords.h"

namespace analysis {
namespace {

// The expected table in its exact order: 69 upper-case words, alphabetical. The first test
// compares against it element by element, so a reordering or an extra entry in `keyword_table`
// fails as well.
const std::vector<std::string> k_reserved = {
    "ABORT",     "ABS",     "ABSTRACT", "ACCEPT",    "ACCESS",  "ALIASED",   "ALL",       "AND",     "ARRAY",  "AT",
    "BEGIN",     "BODY",    "CASE",     "CONSTANT",  "DECLARE", "DELAY",     "DELTA",     "DIGITS",  "DO",     "ELSE",
    "ELSIF",     "END",     "ENTRY",    "EXCEPTION", "EXIT",    "FOR",       "FUNCTION",  "GENERIC", "GOTO",   "IF",
    "IN",        "IS",      "LIMITED",  "LOOP",      "MOD",     "NEW",       "NOT",       "NULL",    "OF",     "OR",
    "OTHERS",    "OUT",     "PACKAGE",  "PRAGMA",    "PRIVATE", "PROCEDURE", "PROTECTED", "RAISE",   "RANGE",  "RECORD",
    "REM",       "RENAMES", "REQUEUE",  "RETURN",    "REVERSE", "SELECT",    "SEPARATE",  "SUBTYPE", "TAGGED", "TASK",
    "TERMINATE", "THEN",    "TYPE",     "UNTIL",     "USE",     "WHEN",      "WHILE",     "WITH",    "XOR"};

// ASCII-only lower-casing, byte by byte, so no locale can change the expected result; bytes
// outside A to Z pass through unchanged.
std::string lower(std::string s) {
  for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

TEST(Keywords, TableHoldsTheReservedWordsInOrderAndNothingElse) {
  // Copies the table into strings so that vector equality compares both content and order against
  // `k_reserved`.
  const std::vector<std::string> keys(keyword_table.begin(), keyword_table.end());
  EXPECT_EQ(keys, k_reserved);
}

TEST(Keywords, AnyLetterCaseOfAReservedWordAndNothingElse) {
  struct row {
    std::string word;
    bool reserved;
  };
  // Mixed-case forms must match. Later-revision words, a prefix, an extension, a dotted name, a
  // single letter, the empty string and a word starting with a non-ASCII byte must not.
  std::vector<row> rows = {{"Begin", true},         {"pROCEDURe", true}, {"Interface", false}, {"overriding", false},
                           {"synchronized", false}, {"some", false},     {"BEGINS", false},    {"BEGI", false},
                           {"P.ALL", false},        {"A", false},        {"", false},          {"TERMINATED", false},
                           {"END_", false},         {"\xC9ND", false}};
  // Each reserved word is added twice, as listed and lower-cased, giving 138 rows beyond the
  // hand-written ones.
  for (const std::string& word : k_reserved) {
    rows.push_back({word, true});
    rows.push_back({lower(word), true});
  }
  for (const row& r : rows) {
    // All rows share one expectation, so the trace names the word that failed.
    SCOPED_TRACE(r.word);
    EXPECT_EQ(is_keyword(r.word), r.reserved);
  }
}

// Words that share a reserved word's first letter and length, and words one byte away from one:
// a digit, an underscore, a NUL, a letter's byte with another bit than the case bit changed.
TEST(Keywords, NearMissesAreNoKeywords) {
  const std::string words[] = {"RANGX",  "REVERSX", "PROCEDURF", "IT",   "WHAT",
                               "ELSA",   "ABC",     "W1TH",      "END_", "\xC5ND",
                               "\xE5nd", "E\x0EN",  "@ND",       "`nd",  std::string("E\0D", 3)};
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    EXPECT_FALSE(is_keyword(word));
  }
}

}  // namespace
}  // namespace analysis
