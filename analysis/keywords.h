#pragma once

#include <array>
#include <string_view>

namespace analysis {

// The 69 reserved words of Ada 95, upper case, in alphabetical order: the words the lexer
// returns as Keyword, in any letter case. Later reserved words (interface, overriding,
// synchronized) are not among them.
inline constexpr std::array<std::string_view, 69> keyword_table = {
    "ABORT",     "ABS",     "ABSTRACT", "ACCEPT",    "ACCESS",  "ALIASED",   "ALL",       "AND",     "ARRAY",  "AT",
    "BEGIN",     "BODY",    "CASE",     "CONSTANT",  "DECLARE", "DELAY",     "DELTA",     "DIGITS",  "DO",     "ELSE",
    "ELSIF",     "END",     "ENTRY",    "EXCEPTION", "EXIT",    "FOR",       "FUNCTION",  "GENERIC", "GOTO",   "IF",
    "IN",        "IS",      "LIMITED",  "LOOP",      "MOD",     "NEW",       "NOT",       "NULL",    "OF",     "OR",
    "OTHERS",    "OUT",     "PACKAGE",  "PRAGMA",    "PRIVATE", "PROCEDURE", "PROTECTED", "RAISE",   "RANGE",  "RECORD",
    "REM",       "RENAMES", "REQUEUE",  "RETURN",    "REVERSE", "SELECT",    "SEPARATE",  "SUBTYPE", "TAGGED", "TASK",
    "TERMINATE", "THEN",    "TYPE",     "UNTIL",     "USE",     "WHEN",      "WHILE",     "WITH",    "XOR"};

// Whether `word` is a reserved word in any letter case (ASCII letters only fold).
bool is_keyword(std::string_view word);

// Whether `lexeme` is lower-case `word` in any letter case; `word` holds letters only.
inline bool is_word(const std::string_view lexeme, const std::string_view word) {
  if (lexeme.size() != word.size()) return false;
  // Clearing bit 5 folds a letter's two cases together and maps no other byte onto a letter.
  for (std::size_t i = 0; i < word.size(); ++i)
    if ((lexeme[i] & ~0x20) != (word[i] & ~0x20)) return false;
  return true;
}

}  // namespace analysis
