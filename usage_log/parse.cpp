#include "usage_log/parse.h"

#include <cstdint>
#include <cstring>

#include "base/ascii.h"
#include "usage_log/format.h"
#include "usage_log/syslog_frame.h"

// A line of the usage log holds build entries, fault lines, outcomes and refusal texts (format.h).
// Pieces of older logs are glued on one line when a run wrote a refusal text or a first half and
// no line end, so the parse looks for the anchors "# compile " and "# regle " and works outwards
// from them, never past the end of the previous piece.
//
// This file reads a line in the order of its bytes, top to bottom: the syslog prefix (read by
// syslog_frame.cpp), the run record, the anchor that tells the kind, the fields after it, the
// outcome, and the stretches between entries; parse_line, at the end, walks them in that order.

namespace usage_log {
namespace {

using base::is_digit;

constexpr std::string_view k_ok_status = "0";

// Local time is UTC plus -12 to +14 hours; the two clock readings may also differ by a little.
constexpr long long k_earliest_zone = -12 * 3600 - 300;
constexpr long long k_latest_zone = 14 * 3600 + 300;

// ---- Byte searches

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

inline bool starts_with_at(std::string_view s, std::size_t at, std::string_view prefix) {
  return at + prefix.size() <= s.size() && s[at] == prefix[0] &&
         std::memcmp(s.data() + at, prefix.data(), prefix.size()) == 0;
}

inline bool anchor_at(std::string_view s, std::size_t at) {
  return starts_with_at(s, at, k_build_anchor) || starts_with_at(s, at, k_fault_anchor);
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

// ---- The run record

// The end of a date stamp "Y-MM-DD--HH:MM:SS" beginning at `at`, or `at` when none begins there.
std::size_t stamp_end(std::string_view s, std::size_t at) {
  const std::size_t p = digits_end(s, at);
  if (p == at || p - at > 9 || p + 16 > s.size()) return at;
  // After the year, "-MM-DD--HH:MM:SS": 16 bytes at fixed places, tested without a loop.
  const char* const c = s.data() + p;
  const auto d = [c](int i) { return static_cast<unsigned char>(c[i] - '0') < 10; };
  const bool shape = c[0] == '-' && d(1) && d(2) && c[3] == '-' && d(4) && d(5) && c[6] == '-' && c[7] == '-' && d(8) &&
                     d(9) && c[10] == ':' && d(11) && d(12) && c[13] == ':' && d(14) && d(15);
  return shape ? p + 16 : at;
}

long long number(std::string_view digits) {
  long long value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// Seconds of the stamp read as if it were UTC; false when `stamp` is empty or malformed.
bool stamp_seconds(std::string_view stamp, long long& seconds) {
  if (stamp.empty() || stamp_end(stamp, 0) != stamp.size()) return false;
  const std::size_t y = stamp.find('-');
  const auto two = [&](std::size_t at) { return number(stamp.substr(at, 2)); };
  const long long days =
      days_from_civil(number(stamp.substr(0, y)), static_cast<unsigned>(two(y + 1)), static_cast<unsigned>(two(y + 4)));
  seconds = days * 86400 + two(y + 8) * 3600 + two(y + 11) * 60 + two(y + 14);
  return true;
}

// The date of a stamp already known to have the shape "Y-MM-DD--HH:MM:SS", as YYYYMMDD.
long long valid_stamp_day(std::string_view stamp) {
  const std::size_t m = stamp.size() - 15;  // the month's first digit
  return number(stamp.substr(0, m - 1)) * 10000 + (stamp[m] - '0') * 1000 + (stamp[m + 1] - '0') * 100 +
         (stamp[m + 3] - '0') * 10 + (stamp[m + 4] - '0');
}

// The time offset that ends at `end`, starting no earlier than `lo`. When a refusal text that ends
// in digits (a directory such as "td3") was glued before the entry, the digit run holds more than
// the offset: the longest tail of the run that agrees with the date stamp is taken.
std::size_t offset_start(std::string_view line, std::size_t lo, std::size_t end, std::string_view stamp) {
  std::size_t run = end;
  while (run > lo && is_digit(line[run - 1])) --run;
  const bool minus = run > lo && line[run - 1] == '-';
  const std::size_t whole = minus ? run - 1 : run;
  // Only text glued before the offset makes it ambiguous.
  long long local = 0;
  if (whole == lo || !stamp_seconds(stamp, local)) return whole;
  for (std::size_t s = minus ? run - 1 : run; s < end; ++s) {
    const std::string_view text = line.substr(s, end - s);
    const bool negative = text[0] == '-';
    const std::string_view digits = negative ? text.substr(1) : text;
    if (digits.size() > 15 || (digits.size() > 1 && digits[0] == '0')) continue;
    const long long offset = negative ? -number(digits) : number(digits);
    const long long zone = local - (offset + k_offset_epoch);
    if (zone >= k_earliest_zone && zone <= k_latest_zone) return s;
  }
  return whole;
}

// The run record that ends with the '#' at `uid_hash`, beginning no earlier than `lo`: the first
// "digits#stamp#group#" from `lo` on, so that a login holding '#' stays whole. No anchor may stand
// between its group and `uid_hash`, so when `previous` is the anchor before, the record's first '#'
// comes at most a stamp's length (26 bytes) before it: the search starts there, and each stretch
// between anchors is read a bounded number of times.
bool match_record(std::string_view line, std::size_t lo, std::size_t previous, std::size_t uid_hash, log_entry& e,
                  std::size_t& start) {
  const std::size_t from = previous == std::string_view::npos || previous < lo + 32 ? lo : previous - 32;
  for (std::size_t h0 = line.find('#', from); h0 < uid_hash; h0 = line.find('#', h0 + 1)) {
    if (h0 == lo || !is_digit(line[h0 - 1])) continue;
    std::size_t h1 = h0 + 1;
    if (line[h1] != '#') {
      h1 = stamp_end(line, h0 + 1);
      if (h1 == h0 + 1 || line[h1] != '#') continue;
    }
    const std::size_t h2 = line.find('#', h1 + 1);
    // A torn first half before the entry must not become part of its login.
    if (h2 >= uid_hash || find_anchor(line.substr(0, uid_hash), h2) != std::string_view::npos) continue;
    e.date_stamp = line.substr(h0 + 1, h1 - h0 - 1);
    e.day = e.date_stamp.empty() ? -1 : valid_stamp_day(e.date_stamp);
    start = offset_start(line, lo, h0, e.date_stamp);
    e.time_offset = line.substr(start, h0 - start);
    e.group = line.substr(h1 + 1, h2 - h1 - 1);
    e.login = line.substr(h2 + 1, uid_hash - h2 - 1);
    return true;
  }
  return false;
}

// The run record that begins at `lo`, when its login holds no '#': the usual case, read in one
// pass. Sets the record's fields and `anchor`, the position of "# compile ".
bool direct_record(std::string_view line, std::size_t lo, log_entry& e, std::size_t& anchor) {
  std::size_t p = lo < line.size() && line[lo] == '-' ? lo + 1 : lo;
  const std::size_t h0 = digits_end(line, p);
  if (h0 == p || h0 >= line.size() || line[h0] != '#') return false;
  std::size_t h1 = h0 + 1;
  if (h1 < line.size() && line[h1] != '#') {
    h1 = stamp_end(line, h0 + 1);
    if (h1 == h0 + 1 || h1 >= line.size() || line[h1] != '#') return false;
  }
  const std::size_t h2 = line.find('#', h1 + 1);
  if (h2 == std::string_view::npos) return false;
  const std::size_t h3 = line.find('#', h2 + 1);
  if (h3 == std::string_view::npos) return false;
  p = digits_end(line, h3 + 1);
  if (p == h3 + 1 || !anchor_at(line, p)) return false;
  e.time_offset = line.substr(lo, h0 - lo);
  e.date_stamp = line.substr(h0 + 1, h1 - h0 - 1);
  e.day = e.date_stamp.empty() ? -1 : valid_stamp_day(e.date_stamp);
  e.group = line.substr(h1 + 1, h2 - h1 - 1);
  e.login = line.substr(h2 + 1, h3 - h2 - 1);
  e.uid = line.substr(h3 + 1, p - h3 - 1);
  anchor = p;
  return true;
}

// ---- The fields after the anchor: a path may hold " (", " bytes) " or " .. " itself, so the
// " bytes) " that ends it is found by trying each in turn until what follows fits.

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
      anchor + (line[anchor + 2] == 'r' ? k_fault_anchor.size() : k_build_anchor.size()) <= path_end) {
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
  return match_sized(line, anchor + k_build_anchor.size(), searches, e, [&](std::size_t actors, bool found) {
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
  if (rule + 1 >= line.size() || line[rule] < '1' || line[rule] > '0' + k_rules || line[rule + 1] != ' ') return false;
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

// The rest of the piece whose anchor is at `anchor`: a build entry's source, size and actors up to
// " .. ", or a fault line's rule, source, size and position. Fills those fields of `e` and `end`,
// just past the piece; false when they do not fit.
bool match_piece(std::string_view line, std::size_t anchor, line_searches& searches, log_entry& e, std::size_t& end) {
  return line[anchor + 2] == 'r' ? match_fault(line, anchor, searches, e, end)
                                 : match_build(line, anchor, searches, e, end);
}

// ---- The outcome

// The outcome that begins at `at`, if any; returns its end, or `at`.
std::size_t match_outcome(std::string_view line, std::size_t at, std::string_view& status, bool& ok) {
  if (starts_with_at(line, at, k_ok)) {
    status = k_ok_status;
    ok = true;
    return at + k_ok.size();
  }
  if (starts_with_at(line, at, k_error)) {
    const std::size_t digits = at + k_error.size();
    const std::size_t digits_stop = digits_end(line, digits);
    if (digits_stop > digits) {
      status = line.substr(digits, digits_stop - digits);
      ok = false;
      return digits_stop;
    }
  }
  return at;
}

// ---- The stretches between entries

// What starts at `at` in a piece between entries: 0 nothing, 1 a refusal text, 2 an outcome
// (whose end goes to `end`).
int marker_at(std::string_view gap, std::size_t at, std::size_t& end) {
  const char c = gap[at];
  if (c == ' ') {
    std::string_view status;
    bool ok = false;
    end = match_outcome(gap, at, status, ok);
    return end > at ? 2 : 0;
  }
  if (c != '*' && c != 'E') return 0;
  for (const std::string_view text : k_refusals) {
    if (starts_with_at(gap, at, text)) {
      end = at + text.size();
      return 1;
    }
  }
  return 0;
}

// Counts the pieces of a stretch that holds no entry: refusal texts (each running to the next
// marker, as their detail varies), outcomes that no first half precedes, and anything else.
void classify_gap(std::string_view gap, std::array<long long, k_skip_kinds>& skipped) {
  bool in_refusal = false;
  std::size_t pending = 0;  // start of text not yet given a kind
  std::size_t at = 0;
  while (at < gap.size()) {
    std::size_t end = at;
    const int marker = marker_at(gap, at, end);
    if (marker == 0) {
      ++at;
      continue;
    }
    if (at > pending && !in_refusal) ++skipped[static_cast<int>(skip_kind::unrecognised)];
    in_refusal = marker == 1;
    ++skipped[static_cast<int>(marker == 1 ? skip_kind::refusal : skip_kind::orphan_outcome)];
    pending = at = end;
  }
  if (gap.size() > pending && !in_refusal) ++skipped[static_cast<int>(skip_kind::unrecognised)];
}

}  // namespace

std::string_view skip_label(skip_kind kind) {
  switch (kind) {
    case skip_kind::refusal: return "refusal";
    case skip_kind::orphan_outcome: return "orphan outcome";
    case skip_kind::unrecognised: return "unrecognised";
    case skip_kind::other_program: return "other program";
  }
  return "unrecognised";
}

long long days_from_civil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

long long stamp_day(std::string_view stamp) {
  if (stamp.empty() || stamp_end(stamp, 0) != stamp.size()) return -1;
  return valid_stamp_day(stamp);
}

void parse_line(std::string_view line, line_items& out) {
  out.entries.clear();
  out.skipped = {};
  std::size_t lo = 0;  // end of the last piece given a kind
  std::string_view host;
  syslog_prefix prefix;
  // Only a month's initial or "YYYY-" can begin a syslog stamp; a plain entry begins with digits and '#'.
  const char first = line.empty() ? '\0' : line[0];
  if (((first >= 'A' && first <= 'S') || (line.size() > 20 && line[4] == '-')) && read_syslog_prefix(line, prefix)) {
    if (!prefix.from_orvik) {
      ++out.skipped[static_cast<int>(skip_kind::other_program)];
      return;
    }
    host = prefix.host;
    lo = prefix.text;
  }
  if (lo == line.size()) {
    ++out.skipped[static_cast<int>(skip_kind::unrecognised)];
    return;
  }
  std::size_t anchor = std::string_view::npos;
  bool at_piece_start = true;
  std::size_t entries = 0;  // in `out`; an entry is filled in place, as it is large
  line_searches searches;
  while (lo < line.size()) {
    if (out.entries.size() == entries)
      out.entries.emplace_back();
    else
      out.entries.back() = log_entry{};
    log_entry& e = out.entries.back();
    std::size_t start = 0, end = 0;
    bool found = false;
    // Most entries begin right where the previous piece ended.
    if (at_piece_start && direct_record(line, lo, e, anchor)) {
      start = lo;
      found = match_piece(line, anchor, searches, e, end);
    }
    at_piece_start = false;
    if (!found) {
      const std::size_t previous = anchor;
      anchor = find_anchor(line, anchor == std::string_view::npos ? lo : anchor + 1);
      if (anchor == std::string_view::npos) break;
      std::size_t uid = anchor;
      while (uid > lo && is_digit(line[uid - 1])) --uid;
      if (uid == anchor || uid == lo || line[uid - 1] != '#' || !match_record(line, lo, previous, uid - 1, e, start) ||
          !match_piece(line, anchor, searches, e, end)) {
        continue;
      }
      e.uid = line.substr(uid, anchor - uid);
    }
    std::string_view gap = line.substr(lo, start - lo);
    // A syslog line glued after a torn piece: the entry is the text of that line's record.
    if (!gap.empty()) {
      const std::size_t glued = trailing_orvik_prefix(gap, host);
      if (glued != std::string_view::npos) gap = gap.substr(0, glued);
    }
    if (!gap.empty()) classify_gap(gap, out.skipped);
    e.host = host;
    // An outcome belongs to the first half it directly follows.
    const std::size_t outcome_end = e.kind == entry_kind::build ? match_outcome(line, end, e.status, e.ok) : end;
    e.has_outcome = outcome_end > end;
    ++entries;
    lo = outcome_end;
    anchor = std::string_view::npos;
    at_piece_start = true;
  }
  if (out.entries.size() > entries) out.entries.pop_back();
  if (lo < line.size()) classify_gap(line.substr(lo), out.skipped);
}

}  // namespace usage_log
