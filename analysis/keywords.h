#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/token.h"

namespace analysis {

// A chained hash table from byte strings to token kinds; keys are compared byte for byte.
struct hashtable {
  struct entry {
    std::string key;
    token_kind value;
    std::size_t next;  // index of the next entry in the same bucket, or k_none
  };
  static constexpr std::size_t k_none = static_cast<std::size_t>(-1);
  std::vector<std::size_t> buckets;  // index of each bucket's first entry, or k_none
  std::vector<entry> entries;
};

// Creates a table of `size` buckets and adds `pairs` in order (a later duplicate key hides an earlier one).
hashtable create_hashtable(std::size_t size, std::initializer_list<std::pair<std::string_view, token_kind>> pairs);

// Adds `key` with `value` to `table`, growing the bucket array when chains get long.
void add(hashtable& table, std::string_view key, token_kind value);

// The value stored for `key` in `table`, or nullptr.
const token_kind* find(const hashtable& table, std::string_view key);

// The reserved words of Ada 95, upper case, each mapped to Keyword; built on first use.
const hashtable& keyword_table();

// Builds `keyword_table` now, so that no later lookup pays for it.
void init_keyword_table();

// Whether `word` (any letter case, not upper-cased by the caller) is a reserved word. Never allocates.
bool is_keyword(std::string_view word);

}  // namespace analysis
