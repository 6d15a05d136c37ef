#include "usage_log/syslog_frame.h"

#include <cstdio>

#include "base/ascii.h"
#include "base/escape.h"

// A central syslog host keeps each record as one line: a stamp, the host that sent it, the tag
// and the text. rsyslog writes the stamp as "Mmm dd hh:mm:ss" (the day padded with a blank) or,
// in its high-precision format, as RFC 3339 with a fraction and the zone ("+01:00", "Z");
// journalctl pads the day with a zero and may add a fraction or write the zone without a colon.

namespace usage_log {
namespace {

constexpr std::size_t npos = std::string_view::npos;
// The month's name in English whatever the locale, as the daemons write and parse it.
constexpr std::string_view k_months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view k_orvik = "orvik";

}  // namespace

std::string syslog_record(int facility, int priority, std::time_t when, long pid, std::string_view text) {
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr) local = std::tm{};
  char header[96];
  std::snprintf(header, sizeof header, "<%d>%.3s %2d %02d:%02d:%02d %.5s[%ld]: ", facility * 8 + priority,
                k_months[local.tm_mon % 12].data(), local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                k_orvik.data(), pid);
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return header + base::escape_log_text(text);
}

namespace {

using base::is_digit;

bool digits_at(std::string_view s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!is_digit(s[i])) return false;
  }
  return true;
}

// "hh:mm:ss" at `at`.
bool clock_at(std::string_view s, std::size_t at) {
  return digits_at(s, at, 2) && at + 8 <= s.size() && s[at + 2] == ':' && digits_at(s, at + 3, 2) && s[at + 5] == ':' &&
         digits_at(s, at + 6, 2);
}

// Past a fraction of a second (".ffffff") at `at`, if there is one.
std::size_t fraction_end(std::string_view s, std::size_t at) {
  if (at + 1 >= s.size() || s[at] != '.' || !is_digit(s[at + 1])) return at;
  ++at;
  while (at < s.size() && is_digit(s[at])) ++at;
  return at;
}

// The end of "Mmm dd hh:mm:ss" (and a fraction) beginning at `at`, or npos.
std::size_t traditional_stamp_end(std::string_view s, std::size_t at) {
  if (at + 15 > s.size()) return npos;
  bool month = false;
  for (const std::string_view m : k_months) month = month || s.substr(at, 3) == m;
  const char* const c = s.data() + at;
  if (!month || c[3] != ' ' || (c[4] != ' ' && !is_digit(c[4])) || !is_digit(c[5]) || c[6] != ' ' ||
      !clock_at(s, at + 7)) {
    return npos;
  }
  return fraction_end(s, at + 15);
}

// The end of "YYYY-MM-DDThh:mm:ss", a fraction and a zone ("Z", "+hh:mm" or "+hhmm") beginning at
// `at`, or npos.
std::size_t rfc3339_stamp_end(std::string_view s, std::size_t at) {
  if (!digits_at(s, at, 4) || at + 19 > s.size() || s[at + 4] != '-' || !digits_at(s, at + 5, 2) || s[at + 7] != '-' ||
      !digits_at(s, at + 8, 2) || s[at + 10] != 'T' || !clock_at(s, at + 11)) {
    return npos;
  }
  const std::size_t zone = fraction_end(s, at + 19);
  if (zone < s.size() && s[zone] == 'Z') return zone + 1;
  if (zone >= s.size() || (s[zone] != '+' && s[zone] != '-') || !digits_at(s, zone + 1, 2)) return npos;
  if (zone + 3 < s.size() && s[zone + 3] == ':' && digits_at(s, zone + 4, 2)) return zone + 6;
  return digits_at(s, zone + 3, 2) ? zone + 5 : npos;
}

// The end of orvik's tag, "orvik[PID]:" or "orvik:", beginning at `at`, or npos.
std::size_t orvik_tag_end(std::string_view s, std::size_t at) {
  if (s.substr(at, k_orvik.size()) != k_orvik) return npos;
  std::size_t p = at + k_orvik.size();
  if (p < s.size() && s[p] == '[') {
    const std::size_t pid = ++p;
    while (p < s.size() && is_digit(s[p])) ++p;
    if (p == pid || p + 1 >= s.size() || s[p] != ']') return npos;
    ++p;
  }
  return p < s.size() && s[p] == ':' ? p + 1 : npos;
}

}  // namespace

bool read_syslog_prefix(std::string_view line, syslog_prefix& out) {
  if (line.empty()) return false;
  const std::size_t stamp_end = is_digit(line[0]) ? rfc3339_stamp_end(line, 0) : traditional_stamp_end(line, 0);
  if (stamp_end == npos || stamp_end >= line.size() || line[stamp_end] != ' ') return false;
  const std::size_t host = stamp_end + 1;
  const std::size_t host_end = line.find(' ', host);
  if (host_end == npos || host_end == host) return false;
  out.host = line.substr(host, host_end - host);
  const std::size_t tag_end = orvik_tag_end(line, host_end + 1);
  out.from_orvik = tag_end != npos;
  // The daemon puts one blank between the tag and the text; any other blank is the text's own.
  out.text = !out.from_orvik ? host_end + 1 : tag_end < line.size() && line[tag_end] == ' ' ? tag_end + 1 : tag_end;
  return true;
}

std::size_t trailing_orvik_prefix(std::string_view text, std::string_view& host) {
  std::size_t end = text.size();
  if (end > 0 && text[end - 1] == ' ') --end;
  if (end == 0 || text[end - 1] != ':') return npos;
  std::size_t tag = end - 1;
  if (tag > 0 && text[tag - 1] == ']') {
    std::size_t pid = tag - 1;
    while (pid > 0 && is_digit(text[pid - 1])) --pid;
    if (pid == tag - 1 || pid == 0 || text[pid - 1] != '[') return npos;
    tag = pid - 1;
  }
  if (tag < k_orvik.size() + 1 || text.substr(tag - k_orvik.size(), k_orvik.size()) != k_orvik) return npos;
  tag -= k_orvik.size();
  if (tag < 2 || text[tag - 1] != ' ') return npos;
  const std::size_t host_end = tag - 1;
  const std::size_t blank = text.rfind(' ', host_end - 1);
  if (blank == npos || blank + 1 == host_end) return npos;
  // The stamp ends at that blank, and a torn piece may run into it: the traditional stamp is found
  // from its clock, after its last blank; an RFC 3339 one is 20 to 40 bytes long.
  std::size_t start = npos;
  for (std::size_t length = 20; length <= 40 && length <= blank && start == npos; ++length) {
    if (rfc3339_stamp_end(text, blank - length) == blank) start = blank - length;
  }
  const std::size_t before = blank == 0 ? npos : text.rfind(' ', blank - 1);
  const std::size_t clock = before == npos ? 0 : before + 1;
  if (start == npos && clock >= 7 && traditional_stamp_end(text, clock - 7) == blank) start = clock - 7;
  if (start == npos) return npos;
  host = text.substr(blank + 1, host_end - blank - 1);
  return start;
}

}  // namespace usage_log
