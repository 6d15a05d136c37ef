#pragma once

#include <string>
#include <string_view>

// Byte tests and ASCII case: only the letters A to Z and a to z have a case, every other byte,
// UTF-8 included, is its own lower case. No locale is consulted.

namespace base {

inline bool is_digit(const char c) { return c >= '0' && c <= '9'; }

// `c` with A to Z turned into a to z.
inline char ascii_lower(const char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII lower case of `text`.
inline std::string ascii_lower(const std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = ascii_lower(c);
  return lowered;
}

// Whether `a` and `b` are equal once both are in ASCII lower case.
inline bool same_ignoring_case(const std::string_view a, const std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace base
