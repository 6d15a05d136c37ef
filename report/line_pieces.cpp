#include "report/line_pieces.h"

#include "report/line_text.h"

// The part of a piece after its anchor. A path may hold " (", " bytes) " or " .. " itself, so the
// " bytes) " that ends it is found by trying each in turn until what follows fits.

namespace report {
namespace {

constexpr std::string_view k_size_end = " bytes) ";
constexpr std::string_view k_half_end = " .. ";

// Actor names never hold a blank; the list separates them with ", ".
bool actors_shape(std::string_view actors) {
  for (std::size_t i = 0; i < actors.size(); ++i) {
    if (actors[i] == ' ' && (i == 0 || actors[i - 1] != ',')) return false;
  }
  return true;
}

// What may follow a first half: the line's end, its outcome, or the next piece (a run record or a
// refusal text) when halves were glued.
bool fits_after_half(std::string_view line, std::size_t at) {
  if (at == line.size()) return true;
  const char c = line[at];
  return c == ' ' || c == '-' || c == '*' || c == 'E' || is_digit(c);
}

// The result of `search`(`from`), which finds the first place at or after `from`, taken from
// `kept` when that search began no later and found nothing before `from`.
template <typename Search>
std::size_t find_kept(kept_search& kept, std::size_t from, Search search) {
  if (kept.from != std::string_view::npos && kept.from <= from &&
      (kept.at == std::string_view::npos || kept.at >= from))
    return kept.at;
  kept = {from, search(from)};
  return kept.at;
}

// The source's path and size of an entry or fault line.
struct sized_path {
  std::string_view directory, source, size;
};

// The paths tried for one piece: their last '/' so far, found a stretch at a time.
struct slash_scan {
  std::size_t scanned = 0;                    // the end of the stretch read
  std::size_t last = std::string_view::npos;  // the last '/' before it
};

// What ends at the " bytes) " at `b` when the path begins at `path`: 0 a path with a '/' and a
// size, in `out`; 1 nothing that fits, try the next " bytes) "; 2 a path holding an anchor, so
// that a torn piece would swallow the next one, and no later " bytes) " can fit either.
int path_before(std::string_view line, std::size_t path, std::size_t b, line_searches& searches, slash_scan& slash,
                sized_path& out) {
  std::size_t size = b;
  while (size > path && is_digit(line[size - 1])) --size;
  if (size == b) return 1;
  if (size > path && line[size - 1] == '-') --size;
  if (size < path + 3 || line.substr(size - 2, 2) != " (") return 1;
  const std::size_t path_end = size - 2;
  // Anchors do not overlap, so the first one after `path` is the only one that may lie inside.
  const std::size_t anchor =
      find_kept(searches.anchor, path, [&](std::size_t from) { return find_anchor(line, from); });
  if (anchor != std::string_view::npos &&
      anchor + (line[anchor + 2] == 'r' ? k_fault_anchor.size() : k_anchor.size()) <= path_end) {
    return 2;
  }
  // Paths tried one after the other only grow: the stretch added is read for a '/'.
  for (std::size_t at = path_end; at > slash.scanned; --at) {
    if (line[at - 1] == '/') {
      slash.last = at - 1;
      break;
    }
  }
  slash.scanned = path_end;
  if (slash.last == std::string_view::npos) return 1;
  out = {line.substr(path, slash.last - path), line.substr(slash.last + 1, path_end - slash.last - 1),
         line.substr(size, b - size)};
  return 0;
}

// What follows a " bytes) " in the piece being read: nothing that fits (try the next one), a
// reason to stop trying, or a fit, which may be the one preferred.
enum class fit { none, stop, taken, preferred };

// Tries each " bytes) " after `path` until what follows it fits as `rest` reads it, so that a path
// holding " (" or " bytes) " stays whole: `rest`(position after " bytes) ", whether a fit was
// found already) fills the piece's own fields of `e` and says how it fits; a fit already found is
// only replaced by a preferred one. The source's path and size go to `e` with the fit kept.
template <typename Rest>
bool match_sized(std::string_view line, std::size_t path, line_searches& searches, log_entry& e, Rest rest) {
  bool found = false;
  slash_scan slash{path, std::string_view::npos};
  const auto next_size_end = [&](std::size_t from) {
    return find_kept(searches.size_end, from, [&](std::size_t at) { return find_by(line, k_size_end, 6, at); });
  };
  for (std::size_t b = next_size_end(path); b != std::string_view::npos; b = next_size_end(b + 1)) {
    sized_path p;
    const int shape = path_before(line, path, b, searches, slash, p);
    if (shape == 2) break;
    if (shape == 1) continue;
    const fit f = rest(b + k_size_end.size(), found);
    if (f == fit::stop) break;
    if (f == fit::none) continue;
    e.directory = p.directory;
    e.source = p.source;
    e.size = p.size;
    found = true;
    if (f == fit::preferred) break;
  }
  return found;
}

// The part of the entry after the anchor at `anchor`, up to and including " .. "; the actors may
// hold no blank but after a comma, and the " .. " followed by what may follow a first half is
// preferred, as a path may hold " .. " too.
bool match_build(std::string_view line, std::size_t anchor, line_searches& searches, log_entry& e, std::size_t& end) {
  return match_sized(line, anchor + k_anchor.size(), searches, e, [&](std::size_t actors, bool found) {
    const std::size_t half_end =
        find_kept(searches.half_end, actors, [&](std::size_t from) { return find_by(line, k_half_end, 1, from); });
    if (half_end == std::string_view::npos) return fit::stop;
    if (!actors_shape(line.substr(actors, half_end - actors))) return fit::none;
    const bool fits = fits_after_half(line, half_end + k_half_end.size());
    if (found && !fits) return fit::none;
    e.actors = line.substr(actors, half_end - actors);
    end = half_end + k_half_end.size();
    return fits ? fit::preferred : fit::taken;
  });
}

// The part of a fault line after the anchor at `anchor`: the rule, the path, the size and the
// position "line:column". orvik writes the line whole, so a position that ends the line is
// preferred.
bool match_fault(std::string_view line, std::size_t anchor, line_searches& searches, log_entry& e, std::size_t& end) {
  const std::size_t rule = anchor + k_fault_anchor.size();
  if (rule + 1 >= line.size() || line[rule] < '1' || line[rule] > '7' || line[rule + 1] != ' ') return false;
  return match_sized(line, rule + 2, searches, e, [&](std::size_t row, bool found) {
    const std::size_t colon = digits_end(line, row);
    if (colon == row || colon == line.size() || line[colon] != ':') return fit::none;
    const std::size_t column_end = digits_end(line, colon + 1);
    if (column_end == colon + 1) return fit::none;
    const bool fits = column_end == line.size();
    if (found && !fits) return fit::none;
    e.kind = entry_kind::fault;
    e.rule = line[rule] - '0';
    e.fault_line = line.substr(row, colon - row);
    e.fault_column = line.substr(colon + 1, column_end - colon - 1);
    end = column_end;
    return fits ? fit::preferred : fit::taken;
  });
}

}  // namespace

// The rest of the piece whose anchor is at `anchor`.
bool match_piece(std::string_view line, std::size_t anchor, line_searches& searches, log_entry& e, std::size_t& end) {
  return line[anchor + 2] == 'r' ? match_fault(line, anchor, searches, e, end)
                                 : match_build(line, anchor, searches, e, end);
}

}  // namespace report
