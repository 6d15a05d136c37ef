#include "report/line_parse.h"

#include <cstdint>
#include <cstring>

#include "report/line_pieces.h"
#include "report/line_text.h"
#include "report/syslog_prefix.h"

// A build entry, wherever it stands on a line:
//   offset "#" stamp "#" group "#" login "#" uid "# compile " dir "/" source " (" size " bytes) " actors " .. "
// then "  *OK*" or "  *ERREUR* " and digits, or nothing. A fault line has the same run record:
//   offset "#" stamp "#" group "#" login "#" uid "# regle " rule " " dir "/" source " (" size " bytes) " line ":"
//   column
// Pieces of older logs are glued on one line when a run wrote a refusal text or a first half and
// no line end, so the parse looks for the anchors "# compile " and "# regle " and works outwards
// from them, never past the end of the previous piece.

namespace report {
namespace {

constexpr std::string_view k_ok = "  *OK*";
constexpr std::string_view k_error = "  *ERREUR* ";
constexpr std::string_view k_ok_status = "0";

// The texts orvik shows and logs when it refuses to build; each may be followed by its own detail.
constexpr std::string_view k_refusals[] = {
    "*** ORVIK version ",
    "*** Erreur d'invocation de ORVIK.",
    "*** La variable d'environnement ORVIK_SOURCE n'est pas definie.",
    "*** Erreur : Le nom du fichier source '",
    "Erreur avec la commande cd ",
};

// Seconds since 1195851500 (2007-11-23 20:58:20 UTC) when the offset is taken.
constexpr long long k_offset_epoch = 1195851500;
// Local time is UTC plus -12 to +14 hours; the two clock readings may also differ by a little.
constexpr long long k_earliest_zone = -12 * 3600 - 300;
constexpr long long k_latest_zone = 14 * 3600 + 300;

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
  for (const std::string_view refusal : k_refusals) {
    if (starts_with_at(gap, at, refusal)) {
      end = at + refusal.size();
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

}  // namespace report
