#pragma once

#include <cstddef>
#include <string_view>

#include "report/line_parse.h"

namespace report {

// The first place at or after some position where a text stands, kept for the next search of
// the same line. A piece is tried at each of its " bytes) " and each anchor in turn, at growing
// positions, and without these a line of many of them would be read again for each.
struct kept_search {
  std::size_t from = std::string_view::npos;  // where the kept search began; npos: none kept
  std::size_t at = 0;                         // what it found
};

// The searches of one line, kept from one piece to the next.
struct line_searches {
  kept_search size_end, half_end, anchor;
};

// Reads the rest of the piece whose anchor ("# compile " or "# regle ") is at `anchor` in `line`:
// a build entry's source, size and actors up to " .. ", or a fault line's rule, source, size and
// position. Fills those fields of `e` and `end`, just past the piece; false when they do not fit.
bool match_piece(std::string_view line, std::size_t anchor, line_searches& searches, log_entry& e, std::size_t& end);

}  // namespace report
