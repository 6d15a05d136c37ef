#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "base/ascii.h"

// The byte-level searches that reading a log line is made of, shared by the record and the
// pieces it opens (line_parse.cpp, line_pieces.cpp).

namespace report {

// What follows the run record of a build entry, and of a fault line.
inline constexpr std::string_view k_anchor = "# compile ";
inline constexpr std::string_view k_fault_anchor = "# regle ";

// `text` in `s` from `from` on, found through its byte at `key`, one that is rare in a log line
// (the ')' of " bytes) ", the first '.' of " .. "), so that memchr stops at few false starts.
inline std::size_t find_by(std::string_view s, std::string_view text, std::size_t key, std::size_t from) {
  const std::size_t after = text.size() - key;  // bytes from the key byte to the end of `text`
  for (std::size_t at = from + key; at + after <= s.size();) {
    const void* hit = std::memchr(s.data() + at, text[key], s.size() - at - after + 1);
    if (hit == nullptr) return std::string_view::npos;
    const std::size_t k = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
    if (std::memcmp(s.data() + k - key, text.data(), text.size()) == 0) return k - key;
    at = k + 1;
  }
  return std::string_view::npos;
}

using base::is_digit;

inline bool starts_with_at(std::string_view s, std::size_t at, std::string_view prefix) {
  return at + prefix.size() <= s.size() && s[at] == prefix[0] &&
         std::memcmp(s.data() + at, prefix.data(), prefix.size()) == 0;
}

inline bool anchor_at(std::string_view s, std::size_t at) {
  return starts_with_at(s, at, k_anchor) || starts_with_at(s, at, k_fault_anchor);
}

// The first anchor of a build entry or a fault line in `s` from `from` on, in one pass.
inline std::size_t find_anchor(std::string_view s, std::size_t from) {
  while (from + k_fault_anchor.size() <= s.size()) {
    const void* hit = std::memchr(s.data() + from, '#', s.size() - from - k_fault_anchor.size() + 1);
    if (hit == nullptr) return std::string_view::npos;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
    if (s[at + 1] == ' ' && anchor_at(s, at)) return at;
    from = at + 1;
  }
  return std::string_view::npos;
}

// Digits from `at` (at least one); returns the end of the run, or `at` when there is none.
inline std::size_t digits_end(std::string_view s, std::size_t at) {
  while (at < s.size() && is_digit(s[at])) ++at;
  return at;
}

}  // namespace report
