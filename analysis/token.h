#pragma once

#include <cstdint>
#include <string_view>

namespace analysis {

// The eleven token kinds of the lexer, with their fixed values.
enum class token_kind : int {
  Keyword = 0,
  Char_literal = 1,
  Colon = 2,
  End_of_file = 3,
  Ident = 4,
  Comma = 5,
  Semicolon = 6,
  Number = 7,
  Other = 8,
  String_literal = 9,
  Left_paren = 10,
};

// Printable name of `kind`, as written in the enumeration.
std::string_view kind_name(token_kind kind);

// A place in a source file. `file_name` views the name the scan's caller holds for the whole scan.
struct source_position {
  std::string_view file_name;
  std::int64_t line = 1;        // from 1
  std::int64_t line_start = 0;  // byte offset of the line's first byte
  std::int64_t offset = 0;      // byte offset of the position
  bool operator==(const source_position&) const = default;
};

// Column shown in messages: bytes from the line's start, from 1.
inline std::int64_t column(const source_position& p) { return p.offset - p.line_start + 1; }

}  // namespace analysis
