#include "analysis/keywords.h"

#include <array>
#include <cstdint>

namespace analysis {

namespace {

// FNV-1a: short keys, no allocation, spreads the reserved words over 149 buckets well.
std::size_t hash_bytes(std::string_view key) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}

// Maps the high half of `h` onto [0, n) by multiplication, which is cheaper than a division on
// the lookup path; tables stay far below 2^32 buckets.
std::size_t bucket_of(const std::size_t h, const std::size_t n) {
  return static_cast<std::size_t>(((static_cast<std::uint64_t>(h) >> 32) * n) >> 32);
}

void rehash(hashtable& table, const std::size_t bucket_count) {
  table.buckets.assign(bucket_count, hashtable::k_none);
  for (std::size_t i = 0; i < table.entries.size(); ++i) {
    auto& head = table.buckets[bucket_of(hash_bytes(table.entries[i].key), bucket_count)];
    table.entries[i].next = head;
    head = i;
  }
}

// Longest reserved word ("PROCEDURE", "PROTECTED", "EXCEPTION", "TERMINATE").
constexpr std::size_t k_longest_keyword = 9;

}  // namespace

hashtable create_hashtable(const std::size_t size,
                           const std::initializer_list<std::pair<std::string_view, token_kind>> pairs) {
  hashtable table;
  table.buckets.assign(size == 0 ? 1 : size, hashtable::k_none);
  for (const auto& [key, value] : pairs) add(table, key, value);
  return table;
}

void add(hashtable& table, const std::string_view key, const token_kind value) {
  if (table.entries.size() >= 2 * table.buckets.size()) rehash(table, 2 * table.buckets.size() + 1);
  auto& head = table.buckets[bucket_of(hash_bytes(key), table.buckets.size())];
  table.entries.push_back({std::string(key), value, head});
  head = table.entries.size() - 1;
}

const token_kind* find(const hashtable& table, const std::string_view key) {
  for (std::size_t i = table.buckets[bucket_of(hash_bytes(key), table.buckets.size())]; i != hashtable::k_none;
       i = table.entries[i].next) {
    if (table.entries[i].key == key) return &table.entries[i].value;
  }
  return nullptr;
}

const hashtable& keyword_table() {
  constexpr auto k = token_kind::Keyword;
  static const hashtable table = create_hashtable(
      149, {{"ABORT", k},     {"ABS", k},      {"ABSTRACT", k}, {"ACCEPT", k},    {"ACCESS", k},    {"ALIASED", k},
            {"ALL", k},       {"AND", k},      {"ARRAY", k},    {"AT", k},        {"BEGIN", k},     {"BODY", k},
            {"CASE", k},      {"CONSTANT", k}, {"DECLARE", k},  {"DELAY", k},     {"DELTA", k},     {"DIGITS", k},
            {"DO", k},        {"ELSE", k},     {"ELSIF", k},    {"END", k},       {"ENTRY", k},     {"EXCEPTION", k},
            {"EXIT", k},      {"FOR", k},      {"FUNCTION", k}, {"GENERIC", k},   {"GOTO", k},      {"IF", k},
            {"IN", k},        {"IS", k},       {"LIMITED", k},  {"LOOP", k},      {"MOD", k},       {"NEW", k},
            {"NOT", k},       {"NULL", k},     {"OF", k},       {"OR", k},        {"OTHERS", k},    {"OUT", k},
            {"PACKAGE", k},   {"PRAGMA", k},   {"PRIVATE", k},  {"PROCEDURE", k}, {"PROTECTED", k}, {"RAISE", k},
            {"RANGE", k},     {"RECORD", k},   {"REM", k},      {"RENAMES", k},   {"REQUEUE", k},   {"RETURN", k},
            {"REVERSE", k},   {"SELECT", k},   {"SEPARATE", k}, {"SUBTYPE", k},   {"TAGGED", k},    {"TASK", k},
            {"TERMINATE", k}, {"THEN", k},     {"TYPE", k},     {"UNTIL", k},     {"USE", k},       {"WHEN", k},
            {"WHILE", k},     {"WITH", k},     {"XOR", k}});
  return table;
}

void init_keyword_table() { keyword_table(); }

bool is_keyword(const std::string_view word) {
  // For each initial letter, the lengths of the reserved words that start with it: most
  // identifiers are turned away here without hashing.
  static const std::array<std::uint16_t, 26> lengths_by_initial = [] {
    std::array<std::uint16_t, 26> lengths{};
    for (const hashtable::entry& e : keyword_table().entries) {
      if (e.value == token_kind::Keyword) lengths[e.key[0] - 'A'] |= static_cast<std::uint16_t>(1u << e.key.size());
    }
    return lengths;
  }();
  if (word.empty() || word.size() > k_longest_keyword) return false;
  const unsigned initial = (static_cast<unsigned char>(word[0]) | 0x20u) - 'a';
  if (initial >= 26 || (lengths_by_initial[initial] & (1u << word.size())) == 0) return false;
  char upper[k_longest_keyword];
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c = word[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  const token_kind* const kind = find(keyword_table(), std::string_view(upper, word.size()));
  return kind != nullptr && *kind == token_kind::Keyword;
}

}  // namespace analysis
