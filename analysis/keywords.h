#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Whether `lexeme` is `word` in any letter case; `word` holds letters only.
inline bool is_word(const std::string_view lexeme, const std::string_view word) {
  if (lexeme.size() != word.size()) return false;
  // Clearing bit 5 folds a letter's two cases together and maps no other byte onto a letter.
  for (std::size_t i = 0; i < word.size(); ++i)
    if ((lexeme[i] & ~0x20) != (word[i] & ~0x20)) return false;
  return true;
}

namespace keyword_detail {

// Longest reserved word ("PROCEDURE", "PROTECTED", "EXCEPTION", "TERMINATE").
inline constexpr std::size_t k_longest = 9;
// Most reserved words sharing a first letter and a length ("RENAMES", "REQUEUE", "REVERSE").
inline constexpr std::size_t k_most_alike = 3;

// `bytes` as a 64-bit word, the first byte where a load from memory puts it.
constexpr std::uint64_t packed(const std::string_view bytes) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < bytes.size() && i < 8; ++i) {
    const auto byte = static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i]));
    word |= std::endian::native == std::endian::little ? byte << (8 * i) : byte << (56 - 8 * i);
  }
  return word;
}

// The reserved words that share a first letter and a length: their first eight bytes packed and
// their ninth byte, or zeros where there are fewer words (no word packs to zero).
struct candidates {
  std::array<std::uint64_t, k_most_alike> head{};
  std::array<std::uint8_t, k_most_alike> tail{};
};

inline constexpr auto k_candidates = [] {
  std::array<std::array<candidates, k_longest + 1>, 26> table{};
  for (const std::string_view word : keyword_table) {
    candidates& c = table[static_cast<std::size_t>(word[0] - 'A')][word.size()];
    std::size_t free = 0;
    while (c.head[free] != 0) ++free;  // a fourth alike word would stop the build here
    c.head[free] = packed(word);
    c.tail[free] = word.size() > 8 ? static_cast<std::uint8_t>(word[8]) : 0;
  }
  return table;
}();

// For each first letter, the lengths of the reserved words that start with it, one bit each: most
// words are turned away by this one test.
inline constexpr auto k_lengths = [] {
  std::array<std::uint16_t, 26> lengths{};
  for (const std::string_view word : keyword_table) {
    lengths[static_cast<std::size_t>(word[0] - 'A')] |= static_cast<std::uint16_t>(1u << word.size());
  }
  return lengths;
}();

// The bytes of a packed word that hold its first `n` bytes (n at most 8).
constexpr std::uint64_t first_bytes(const std::size_t n) {
  const std::uint64_t all = n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
  return std::endian::native == std::endian::little ? all : ~(~std::uint64_t{0} >> (8 * n));
}

// Clearing bit 5 folds a letter's two cases together and maps no other byte onto a letter.
inline constexpr std::uint64_t k_fold = ~(std::uint64_t{0x20} * 0x0101010101010101u);

}  // namespace keyword_detail

// Whether the `length` bytes at `word` are a reserved word in any letter case. Reads nine bytes
// from `word` whatever its length, for callers whose buffer goes on after the word. Compares the
// word at once with the few reserved words of its first letter and length, without a branch.
inline bool is_keyword_at(const char* const word, const std::size_t length) {
  using namespace keyword_detail;
  const unsigned initial = (static_cast<unsigned char>(word[0]) | 0x20u) - 'a';
  if (length > k_longest || initial >= 26 || ((k_lengths[initial] >> length) & 1u) == 0) return false;
  std::uint64_t head;
  std::memcpy(&head, word, sizeof head);
  head &= first_bytes(length) & k_fold;
  const std::uint8_t tail = length > 8 ? static_cast<std::uint8_t>(word[8] & ~0x20) : 0;
  const candidates& c = k_candidates[initial][length];
  // Each candidate's difference from the word; a word is one of them when some difference is zero.
  const std::uint64_t off0 = (head ^ c.head[0]) | (tail ^ c.tail[0]);
  const std::uint64_t off1 = (head ^ c.head[1]) | (tail ^ c.tail[1]);
  const std::uint64_t off2 = (head ^ c.head[2]) | (tail ^ c.tail[2]);
  return std::min(off0, std::min(off1, off2)) == 0;
}

// Whether `word` is a reserved word in any letter case (ASCII letters only fold).
inline bool is_keyword(const std::string_view word) {
  if (word.empty() || word.size() > keyword_detail::k_longest) return false;
  char padded[keyword_detail::k_longest] = {};
  std::memcpy(padded, word.data(), word.size());
  return is_keyword_at(padded, word.size());
}

}  // namespace analysis
