#include "analysis/keywords.h"

#include <cstdint>

namespace analysis {

namespace {

// Longest reserved word ("PROCEDURE", "PROTECTED", "EXCEPTION", "TERMINATE").
constexpr std::size_t k_longest_keyword = 9;
// Most reserved words sharing a first letter and a length ("RENAMES", "REQUEUE", "REVERSE").
constexpr std::size_t k_most_alike = 3;
constexpr std::uint8_t k_none = 0xFF;

// For each first letter and length, the indices in keyword_table of the words that have them.
using candidates = std::array<std::uint8_t, k_most_alike>;
constexpr auto k_candidates = [] {
  std::array<std::array<candidates, k_longest_keyword + 1>, 26> table{};
  for (auto& by_length : table)
    for (candidates& c : by_length) c.fill(k_none);
  for (std::size_t i = 0; i < keyword_table.size(); ++i) {
    candidates& c = table[static_cast<std::size_t>(keyword_table[i][0] - 'A')][keyword_table[i].size()];
    std::size_t free = 0;
    while (c[free] != k_none) ++free;  // a fourth alike word would fail the build here
    c[free] = static_cast<std::uint8_t>(i);
  }
  return table;
}();

}  // namespace

bool is_keyword(const std::string_view word) {
  if (word.empty() || word.size() > k_longest_keyword) return false;
  const unsigned initial = (static_cast<unsigned char>(word[0]) | 0x20u) - 'a';
  if (initial >= 26) return false;
  for (const std::uint8_t i : k_candidates[initial][word.size()]) {
    if (i == k_none) return false;
    if (is_word(word, keyword_table[i])) return true;
  }
  return false;
}

}  // namespace analysis
