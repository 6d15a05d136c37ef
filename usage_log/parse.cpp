#include "usage_log/parse.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/ascii.h"
#include "usage_log/format.h"
#include "usage_log/syslog_frame.h"

// A line is read from its end, as format.h's reading rules say: the entry that ends it is found
// from the right (its outcome, actors, size and source), then the run record, the last one before
// them. What stands before that record is a fragment, unless older logs glued whole pieces there
// (an entry ended by its outcome, a start-up error text), which are read in turn the same way.
//
// Every search walks leftwards from where the previous piece began, or is kept for the next
// search, so that each byte is read a bounded number of times whatever the line holds.

namespace usage_log {
namespace {

using base::is_digit;

constexpr std::size_t npos = std::string_view::npos;
constexpr std::string_view k_ok_status = "0";

// Local time is UTC plus -12 to +14 hours; the two clock readings may also differ by a little.
constexpr long long k_earliest_zone = -12 * 3600 - 300;
constexpr long long k_latest_zone = 14 * 3600 + 300;

// The years a date stamp may name: orvik's clock is never set outside them.
constexpr long long k_first_year = 1970;
constexpr long long k_last_year = 2199;

// ---- Byte searches

inline bool starts_with_at(std::string_view s, std::size_t at, std::string_view prefix) {
  return at + prefix.size() <= s.size() && s[at] == prefix[0] &&
         std::memcmp(s.data() + at, prefix.data(), prefix.size()) == 0;
}

// Whether `s`[lo, end) ends with `suffix`.
inline bool ends_with_at(std::string_view s, std::size_t lo, std::size_t end, std::string_view suffix) {
  return end - lo >= suffix.size() && std::memcmp(s.data() + end - suffix.size(), suffix.data(), suffix.size()) == 0;
}

// The last `c` in `s`[lo, end), or npos.
inline std::size_t last_of(std::string_view s, std::size_t lo, std::size_t end, char c) {
  if (end <= lo) return npos;
  const void* hit = memrchr(s.data() + lo, c, end - lo);
  return hit == nullptr ? npos : static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
}

// The start of the digits that end at `end`, no earlier than `lo`.
inline std::size_t digits_start(std::string_view s, std::size_t lo, std::size_t end) {
  while (end > lo && is_digit(s[end - 1])) --end;
  return end;
}

// ---- Date stamps

// The end of a date stamp "Y-MM-DD--HH:MM:SS" beginning at `at`, or `at` when none begins there.
std::size_t stamp_end(std::string_view s, std::size_t at) {
  std::size_t p = at;
  while (p < s.size() && is_digit(s[p])) ++p;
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

struct clock_reading {
  long long year = 0;
  unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

bool leap_year(long long y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned month_length(long long year, unsigned month) {
  constexpr unsigned k_lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && leap_year(year) ? 29 : k_lengths[month - 1];
}

// The fields of `stamp`; false when it has not the shape of a stamp or names no time.
bool read_stamp(std::string_view stamp, clock_reading& t) {
  if (stamp.empty() || stamp_end(stamp, 0) != stamp.size()) return false;
  const std::size_t m = stamp.size() - 15;  // the month's first digit
  const auto two = [&](std::size_t at) {
    return static_cast<unsigned>((stamp[at] - '0') * 10 + (stamp[at + 1] - '0'));
  };
  t = {number(stamp.substr(0, m - 1)), two(m), two(m + 3), two(m + 7), two(m + 10), two(m + 13)};
  return t.year >= k_first_year && t.year <= k_last_year && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= month_length(t.year, t.month) && t.hour < 24 && t.minute < 60 && t.second < 60;
}

// Seconds of the stamp read as if it were UTC; false when `stamp` names no time.
bool stamp_seconds(std::string_view stamp, long long& seconds) {
  clock_reading t;
  if (!read_stamp(stamp, t)) return false;
  seconds = days_from_civil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  return true;
}

// ---- The run record

// The time offset that ends at `end`, starting no earlier than `lo`. When a piece that ends in
// digits (a directory such as "td3", a failure's status) was glued before the entry, the digit run
// holds more than the offset: the longest tail of the run that agrees with the date stamp is taken.
std::size_t offset_start(std::string_view line, std::size_t lo, std::size_t end, std::string_view stamp) {
  const std::size_t run = digits_start(line, lo, end);
  const bool minus = run > lo && line[run - 1] == '-';
  const std::size_t whole = minus ? run - 1 : run;
  // Only text glued before the offset makes it ambiguous.
  long long local = 0;
  if (whole == lo || !stamp_seconds(stamp, local)) return whole;
  for (std::size_t s = whole; s < end; ++s) {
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

// Whether the '#' at `h0`, with the next '#' at `h1`, ends the offset of a run record: a digit
// before it and, between the two, a date stamp or nothing.
inline bool head_at(std::string_view line, std::size_t lo, std::size_t h0, std::size_t h1) {
  return h0 > lo && is_digit(line[h0 - 1]) && (h1 == h0 + 1 || stamp_end(line, h0 + 1) == h1);
}

// The anchors a search takes: those of build entries and fault lines, or those of compiler-error
// lines. A line is read from its last build or fault anchor when it has one, so that a line of an
// older log reads as it always did, whatever a login or a directory written before '#' was escaped
// holds; only a line with neither is read from its last compiler-error anchor.
enum class anchors : std::uint8_t { entries, compiler_errors };

// When the '#' at `at` is the one after the uid of an anchor of `which` ("#uid# compile ",
// "#uid# regle "; "#uid# erreur ") whose word ends by `hi`: the '#' before the uid, which ends the
// login. npos otherwise.
template <anchors which>
std::size_t anchor_login_end(std::string_view line, std::size_t lo, std::size_t at, std::size_t hi) {
  std::size_t word = 0;
  if constexpr (which == anchors::compiler_errors)
    word = starts_with_at(line, at, k_compiler_error_anchor) ? k_compiler_error_anchor.size() : 0;
  else
    word = starts_with_at(line, at, k_build_anchor)   ? k_build_anchor.size()
           : starts_with_at(line, at, k_fault_anchor) ? k_fault_anchor.size()
                                                      : 0;
  if (word == 0 || at + word > hi) return npos;
  const std::size_t uid = digits_start(line, lo, at);
  return uid == at || uid == lo || line[uid - 1] != '#' ? npos : uid - 1;
}

// Where a run record stands: the '#' after its offset, stamp, group, login and uid.
struct record_marks {
  std::size_t offset_end = 0, stamp_end = 0, group_end = 0, login_end = 0, uid_end = 0;
};

// The last anchor of `which` in [lo, hi): the '#' after its uid, with `login_end` the one before;
// npos when there is none.
template <anchors which>
std::size_t last_anchor(std::string_view line, std::size_t lo, std::size_t hi, std::size_t& login_end) {
  std::size_t uid_end = last_of(line, lo, hi, '#');
  while (uid_end != npos && (login_end = anchor_login_end<which>(line, lo, uid_end, hi)) == npos) {
    uid_end = last_of(line, lo, uid_end, '#');
  }
  return uid_end;
}

// The first anchor of `which` whose login ends after `after` (the '#' after a record's group):
// fills the login's and uid's ends of `r`. There is one, as the last anchor is such.
template <anchors which>
void first_anchor_after(std::string_view line, std::size_t lo, std::size_t hi, std::size_t after, record_marks& r) {
  for (std::size_t h = line.find('#', after + 1);; h = line.find('#', h + 1)) {
    const std::size_t end = anchor_login_end<which>(line, lo, h, hi);
    if (end != npos && end > after) {
      r.login_end = end;
      r.uid_end = h;
      return;
    }
  }
}

// The last run record in [lo, hi): the last "offset#stamp#group#" whose group ends before the
// login end of the last anchor (of a build or fault line, else of a compiler-error line), then
// the first anchor of the same kinds after that group. The login may hold '#' in older logs; the
// directory may hold anything. `no_entry_anchor_end` is where a search before found no build or
// fault anchor from `lo` on; widened when this one finds none, so that a line of many compiler-error
// records is searched for the other anchors once. Fills `r`; false when there is none.
bool last_record(std::string_view line, std::size_t lo, std::size_t hi, record_marks& r,
                 std::size_t& no_entry_anchor_end) {
  std::size_t login_end = npos, uid_end = npos;
  bool entries = true;
  if (hi > no_entry_anchor_end) uid_end = last_anchor<anchors::entries>(line, lo, hi, login_end);
  if (uid_end == npos) {
    no_entry_anchor_end = std::max(no_entry_anchor_end, hi);
    entries = false;
    uid_end = last_anchor<anchors::compiler_errors>(line, lo, hi, login_end);
  }
  if (uid_end == npos) return false;
  // The '#'s are read leftwards from the login's end, each with the two nearest on its right.
  std::size_t next = login_end, after = uid_end;
  std::size_t at = last_of(line, lo, login_end, '#');
  for (; at != npos; at = last_of(line, lo, at, '#')) {
    if (after < login_end && head_at(line, lo, at, next)) break;
    after = next;
    next = at;
  }
  if (at == npos) return false;
  r.offset_end = at;
  r.stamp_end = next;
  r.group_end = after;
  // The record's own anchor is the first after its group: a login never holds one.
  if (entries)
    first_anchor_after<anchors::entries>(line, lo, hi, after, r);
  else
    first_anchor_after<anchors::compiler_errors>(line, lo, hi, after, r);
  return true;
}

// Where the first run record whose head lies in [from, end) begins, its offset not reaching
// before `from`; npos when there is none.
std::size_t first_record(std::string_view line, std::size_t from, std::size_t end) {
  std::size_t h0 = line.find('#', from);
  std::size_t h1 = h0 < end ? line.find('#', h0 + 1) : npos;
  for (std::size_t h2 = h1 < end ? line.find('#', h1 + 1) : npos; h2 < end; h2 = line.find('#', h2 + 1)) {
    if (head_at(line, from, h0, h1)) return offset_start(line, from, h0, line.substr(h0 + 1, h1 - h0 - 1));
    h0 = h1;
    h1 = h2;
  }
  return npos;
}

// ---- The fields after the run record, read from the end of the piece

// The source's directory, name and size before the " bytes) " at `size_end`, the path beginning
// at `path`: the size's digits and " (" before them, the name back to the last '/', the directory
// all that comes before, whatever it holds.
bool read_sized_path(std::string_view line, std::size_t path, std::size_t size_end, log_entry& e) {
  std::size_t size = digits_start(line, path, size_end);
  if (size == size_end) return false;
  if (size > path && line[size - 1] == '-') --size;
  if (size < path + 2 || line[size - 1] != '(' || line[size - 2] != ' ') return false;
  const std::size_t path_end = size - 2;
  const std::size_t slash = last_of(line, path, path_end, '/');
  if (slash == npos) return false;
  e.directory = line.substr(path, slash - path);
  e.source = line.substr(slash + 1, path_end - slash - 1);
  e.size = line.substr(size, size_end - size);
  return true;
}

// Where the actors that end at `end` begin, just after a " bytes) ": names hold no blank, ", "
// joins them, and a list cut to fit a syslog record ends with " ...". npos when a blank stands
// anywhere else.
std::size_t actors_start(std::string_view line, std::size_t lo, std::size_t end) {
  std::size_t at = ends_with_at(line, lo, end, k_more) ? end - k_more.size() : end;
  for (std::size_t blank = last_of(line, lo, at, ' '); blank != npos; blank = last_of(line, lo, at, ' ')) {
    if (blank == lo || line[blank - 1] != ',') return ends_with_at(line, lo, blank + 1, k_size_end) ? blank + 1 : npos;
    at = blank - 1;
  }
  return npos;
}

// A build entry's fields after its word, from `path` on, its outcome ending at `hi` (or its " .. "
// there: a first half whose outcome is unknown).
bool read_build(std::string_view line, std::size_t path, std::size_t hi, log_entry& e) {
  std::size_t half_end = hi;
  if (ends_with_at(line, path, hi, k_ok)) {
    e.status = k_ok_status;
    e.ok = e.has_outcome = true;
    half_end = hi - k_ok.size();
  } else if (const std::size_t status = digits_start(line, path, hi);
             status < hi && ends_with_at(line, path, status, k_error)) {
    e.status = line.substr(status, hi - status);
    e.has_outcome = true;
    half_end = status - k_error.size();
  }
  if (!ends_with_at(line, path, half_end, k_half_end)) return false;
  const std::size_t actors_end = half_end - k_half_end.size();
  const std::size_t actors = actors_start(line, path, actors_end);
  if (actors == npos) return false;
  e.actors = line.substr(actors, actors_end - actors);
  return read_sized_path(line, path, actors - k_size_end.size(), e);
}

// A fault line's fields after its word, from `rule` on, its position "line:column" ending at `hi`.
bool read_fault(std::string_view line, std::size_t rule, std::size_t hi, log_entry& e) {
  if (rule + 2 > hi || line[rule] < '1' || line[rule] > '0' + k_rules || line[rule + 1] != ' ') return false;
  const std::size_t path = rule + 2;
  const std::size_t column = digits_start(line, path, hi);
  if (column == hi || column == path || line[column - 1] != ':') return false;
  const std::size_t row = digits_start(line, path, column - 1);
  if (row == column - 1 || !ends_with_at(line, path, row, k_size_end)) return false;
  e.kind = entry_kind::fault;
  e.rule = line[rule] - '0';
  e.fault_line = line.substr(row, column - 1 - row);
  e.fault_column = line.substr(column, hi - column);
  return read_sized_path(line, path, row - k_size_end.size(), e);
}

// The entry whose run record is `r`, ending at `hi`: fills `e`; false when what follows the
// record is no entry that ends there. A compiler-error line's rest is kept whole, as it stands.
bool read_entry(std::string_view line, const record_marks& r, std::size_t hi, log_entry& e) {
  e.date_stamp = line.substr(r.offset_end + 1, r.stamp_end - r.offset_end - 1);
  e.day = stamp_day(e.date_stamp);
  e.group = line.substr(r.stamp_end + 1, r.group_end - r.stamp_end - 1);
  e.login = line.substr(r.group_end + 1, r.login_end - r.group_end - 1);
  e.uid = line.substr(r.login_end + 1, r.uid_end - r.login_end - 1);
  // The word after "# ": compile, regle or erreur.
  switch (line[r.uid_end + 2]) {
    case 'r': return read_fault(line, r.uid_end + k_fault_anchor.size(), hi, e);
    case 'e': {
      const std::size_t rest = r.uid_end + k_compiler_error_anchor.size();
      e.kind = entry_kind::compiler_error;
      e.error_rest = line.substr(rest, hi - rest);
      return true;
    }
    default: return read_build(line, r.uid_end + k_build_anchor.size(), hi, e);
  }
}

// ---- What stands before a run record

// Whether `line`[lo, end) ends with the end of a build entry: " .. " and an outcome.
bool entry_end_before(std::string_view line, std::size_t lo, std::size_t end) {
  std::size_t outcome = 0;
  if (ends_with_at(line, lo, end, k_ok)) {
    outcome = end - k_ok.size();
  } else {
    const std::size_t status = digits_start(line, lo, end);
    if (status == end || !ends_with_at(line, lo, status, k_error)) return false;
    outcome = status - k_error.size();
  }
  return ends_with_at(line, lo, outcome, k_half_end);
}

// Where a run record whose offset ends at the '#' at `h0` begins when the end of a build entry
// directly precedes it, or npos. A failure's status glued to the offset is told apart from it by
// the date stamp.
std::size_t record_after_entry(std::string_view line, std::size_t lo, std::size_t h0, std::string_view stamp) {
  const std::size_t run = digits_start(line, lo, h0);
  const std::size_t start = run > lo && line[run - 1] == '-' ? run - 1 : run;
  if (entry_end_before(line, lo, start)) return start;
  const std::size_t tail = offset_start(line, lo, h0, stamp);
  return tail > run && entry_end_before(line, lo, tail) ? tail : npos;
}

// The last run record in [lo, end) that directly follows the end of a build entry: where it
// begins, or npos; `group_end` gets the '#' after its group.
std::size_t last_record_after_entry(std::string_view line, std::size_t lo, std::size_t end, std::size_t& group_end) {
  std::size_t next = npos, after = npos;
  for (std::size_t at = last_of(line, lo, end, '#'); at != npos; at = last_of(line, lo, at, '#')) {
    if (after != npos && head_at(line, lo, at, next)) {
      const std::size_t start = record_after_entry(line, lo, at, line.substr(at + 1, next - at - 1));
      if (start != npos) {
        group_end = after;
        return start;
      }
    }
    after = next;
    next = at;
  }
  return npos;
}

// The last start-up error text that lies whole in [lo, end): its start, or npos; `text_end` gets
// its end.
std::size_t last_startup_error(std::string_view line, std::size_t lo, std::size_t end, std::size_t& text_end) {
  for (std::size_t at = end; at > lo; --at) {
    const char c = line[at - 1];
    if (c != '*' && c != 'E') continue;
    for (const std::string_view text : k_refusals) {
      if (at - 1 + text.size() <= end && starts_with_at(line, at - 1, text)) {
        text_end = at - 1 + text.size();
        return at - 1;
      }
    }
  }
  return npos;
}

// A search leftwards from `from`, kept for the next one from an earlier place: what it found is
// still the answer while it ends before that place, as nothing after it was found.
struct kept_search {
  bool kept = false;
  std::size_t from = 0, at = npos, end = 0;
};

// `search`(from, end) through `kept`.
template <typename Search>
std::size_t find_kept(kept_search& kept, std::size_t from, Search search) {
  if (kept.kept && from <= kept.from && (kept.at == npos || kept.end <= from)) return kept.at;
  std::size_t end = 0;
  const std::size_t at = search(from, end);
  kept = {true, from, at, end};
  return at;
}

// ---- Lines without a run record

// The outcome that begins at `at`, if any; returns its end, or `at`.
std::size_t outcome_end(std::string_view line, std::size_t at) {
  if (starts_with_at(line, at, k_ok)) return at + k_ok.size();
  if (starts_with_at(line, at, k_error)) {
    const std::size_t digits = at + k_error.size();
    std::size_t stop = digits;
    while (stop < line.size() && is_digit(line[stop])) ++stop;
    if (stop > digits) return stop;
  }
  return at;
}

// What starts at `at` in a stretch without a run record: 0 nothing, 1 a start-up error text, 2 an
// outcome (whose end goes to `end`).
int marker_at(std::string_view gap, std::size_t at, std::size_t& end) {
  const char c = gap[at];
  if (c == ' ') {
    end = outcome_end(gap, at);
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

// Counts the pieces of a stretch that holds no run record: start-up error texts (each running to
// the next marker, as their detail varies), outcomes that no first half precedes, and anything else.
void classify_gap(std::string_view gap, std::array<long long, k_skip_kinds>& skipped) {
  bool in_text = false;
  std::size_t pending = 0;  // start of text not yet given a kind
  std::size_t at = 0;
  while (at < gap.size()) {
    std::size_t end = at;
    const int marker = marker_at(gap, at, end);
    if (marker == 0) {
      ++at;
      continue;
    }
    if (at > pending && !in_text) ++skipped[static_cast<int>(skip_kind::unrecognised)];
    in_text = marker == 1;
    ++skipped[static_cast<int>(marker == 1 ? skip_kind::refusal : skip_kind::orphan_outcome)];
    pending = at = end;
  }
  if (gap.size() > pending && !in_text) ++skipped[static_cast<int>(skip_kind::unrecognised)];
}

// ---- The whole line

// One line's reading, from its end to `lo`, where the text after any syslog prefix begins.
struct line_reader {
  std::string_view line;
  std::size_t lo = 0;
  std::string_view host;
  line_items& out;
  kept_search startup_error, after_entry;
  std::size_t no_entry_anchor_end = 0;  // [lo, this) holds no anchor of a build or fault line

  void count(skip_kind kind) { ++out.skipped[static_cast<int>(kind)]; }

  // Reads the pieces in [lo, end) that stand before a run record beginning at `end`; returns where
  // the text still to read ends.
  std::size_t read_before_record(std::size_t end) {
    if (end == lo || entry_end_before(line, lo, end)) return end;
    const std::size_t text = find_kept(startup_error, end, [&](std::size_t from, std::size_t& text_end) {
      return last_startup_error(line, lo, from, text_end);
    });
    const std::size_t split = find_kept(after_entry, end, [&](std::size_t from, std::size_t& group_end) {
      const std::size_t start = last_record_after_entry(line, lo, from, group_end);
      ++group_end;
      return start;
    });
    if (text != npos && (split == npos || text > split)) {
      // The text's detail runs to the first record after it, which begins a piece of its own.
      const std::size_t record = first_record(line, startup_error.end, end);
      if (record != npos) count(skip_kind::fragment);
      count(skip_kind::refusal);
      return text;
    }
    count(skip_kind::fragment);
    return split == npos ? lo : split;
  }

  void read() {
    for (std::size_t hi = line.size(); hi > lo;) {
      record_marks r;
      if (!last_record(line, lo, hi, r, no_entry_anchor_end)) {
        classify_gap(line.substr(lo, hi - lo), out.skipped);
        return;
      }
      log_entry& e = out.entries.emplace_back();
      const bool whole = read_entry(line, r, hi, e);
      std::size_t start = offset_start(line, lo, r.offset_end, e.date_stamp);
      if (whole) {
        e.time_offset = line.substr(start, r.offset_end - start);
        e.host = host;
      } else {
        out.entries.pop_back();
        count(skip_kind::unrecognised);
      }
      // A syslog line glued after a torn piece of a plain log: its entry takes the host it names.
      std::string_view glued_host;
      const std::size_t glued = start > lo ? trailing_orvik_prefix(line.substr(lo, start - lo), glued_host) : npos;
      if (glued != npos) {
        start = lo + glued;
        if (whole) out.entries.back().host = glued_host;
      }
      hi = read_before_record(start);
    }
  }
};

}  // namespace

std::string_view skip_label(skip_kind kind) {
  switch (kind) {
    case skip_kind::refusal: return "refusal";
    case skip_kind::orphan_outcome: return "orphan outcome";
    case skip_kind::unrecognised: return "unrecognised";
    case skip_kind::other_program: return "other program";
    case skip_kind::fragment: return "fragment";
    case skip_kind::orphan_error: return "orphan error";
    case skip_kind::duplicate: return "duplicate";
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
  clock_reading t;
  if (!read_stamp(stamp, t)) return -1;
  return t.year * 10000 + t.month * 100 + t.day;
}

void parse_line(std::string_view line, line_items& out) {
  out.entries.clear();
  out.skipped = {};
  line_reader reader{
      .line = line, .lo = 0, .host = {}, .out = out, .startup_error = {}, .after_entry = {}, .no_entry_anchor_end = 0};
  // Only a month's initial or "YYYY-" can begin a syslog stamp; a plain entry begins with digits and '#'.
  const char first = line.empty() ? '\0' : line[0];
  syslog_prefix prefix;
  if (((first >= 'A' && first <= 'S') || (line.size() > 20 && line[4] == '-')) && read_syslog_prefix(line, prefix)) {
    if (!prefix.from_orvik) {
      reader.count(skip_kind::other_program);
      return;
    }
    reader.host = prefix.host;
    reader.lo = prefix.text;
  }
  if (reader.lo == line.size()) {
    reader.count(skip_kind::unrecognised);
    return;
  }
  reader.read();
  // The pieces were read from the line's end.
  std::reverse(out.entries.begin(), out.entries.end());
}

}  // namespace usage_log
