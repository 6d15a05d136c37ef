#include "report/error_lines.h"

#include "base/ascii.h"
#include "usage_log/format.h"

namespace report {
namespace {

using base::is_digit;

// Where the digits that begin at `at` end.
std::size_t digits_end(std::string_view text, std::size_t at) {
  while (at < text.size() && is_digit(text[at])) ++at;
  return at;
}

// The position ":LINE:COLUMN COUNT " whose ':' is at `colon`: fills the numbers' views and returns
// where the message begins, or npos when none stands there.
std::size_t position_at(std::string_view rest, std::size_t colon, compiler_error& out) {
  const std::size_t line = colon + 1, line_end = digits_end(rest, line);
  if (line_end == line || line_end >= rest.size() || rest[line_end] != ':') return std::string_view::npos;
  const std::size_t column = line_end + 1, column_end = digits_end(rest, column);
  if (column_end == column || column_end >= rest.size() || rest[column_end] != ' ') return std::string_view::npos;
  const std::size_t count = column_end + 1, count_end = digits_end(rest, count);
  if (count_end == count || count_end >= rest.size() || rest[count_end] != ' ') return std::string_view::npos;
  out.line = rest.substr(line, line_end - line);
  out.column = rest.substr(column, column_end - column);
  out.count = rest.substr(count, count_end - count);
  return count_end + 1;
}

bool same_record(const usage_log::log_entry& a, const usage_log::log_entry& b) {
  return a.time_offset == b.time_offset && a.date_stamp == b.date_stamp && a.group == b.group && a.login == b.login &&
         a.uid == b.uid;
}

// Whether `rest` begins with "directory/source (size bytes) " of `entry`; sets `at` past it.
bool begins_with_path(std::string_view rest, const usage_log::log_entry& entry, std::size_t& at) {
  const auto take = [&](std::string_view part) {
    if (rest.substr(at, part.size()) != part) return false;
    at += part.size();
    return true;
  };
  at = 0;
  return take(entry.directory) && take("/") && take(entry.source) && take(" (") && take(entry.size) &&
         take(usage_log::k_size_end);
}

// Copies the fields of compiler-error line `e` into `w`, its views then pointing there.
void hold(pending_errors::waiting& w, const usage_log::log_entry& e) {
  const std::string_view fields[] = {e.time_offset, e.date_stamp, e.group, e.login, e.uid, e.host, e.error_rest};
  w.text.clear();
  for (const std::string_view f : fields) w.text += f;
  std::size_t at = 0;
  const auto next = [&](std::string_view f) {
    const std::string_view copy = std::string_view(w.text).substr(at, f.size());
    at += f.size();
    return copy;
  };
  w.entry = e;
  w.entry.time_offset = next(e.time_offset);
  w.entry.date_stamp = next(e.date_stamp);
  w.entry.group = next(e.group);
  w.entry.login = next(e.login);
  w.entry.uid = next(e.uid);
  w.entry.host = next(e.host);
  w.entry.error_rest = next(e.error_rest);
  w.held = true;
}

}  // namespace

std::string_view decimal_number(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return digits.empty() ? digits : digits.substr(digits.size() - 1);
  return digits.substr(first);
}

bool read_with_entry(const usage_log::log_entry& error, const usage_log::log_entry& entry, compiler_error& out) {
  if (entry.kind != usage_log::entry_kind::build || !entry.has_outcome || entry.ok || !same_record(error, entry))
    return false;
  const std::string_view rest = error.error_rest;
  std::size_t file = 0;
  if (!begins_with_path(rest, entry, file)) return false;
  // The file runs to the first position after it. Each ':' is tried once, and a try reads the
  // digits after it at most once more than the search does: linear in the rest.
  for (std::size_t colon = rest.find(':', file); colon != std::string_view::npos; colon = rest.find(':', colon + 1)) {
    const std::size_t message = position_at(rest, colon, out);
    if (message == std::string_view::npos) continue;
    out.file = rest.substr(file, colon - file);
    out.message = rest.substr(message);
    return true;
  }
  return false;
}

const compiler_error* take_waited_entry(pending_errors& p, const usage_log::log_entry& e,
                                        const orphan_handler& orphan) {
  const bool error_line = e.kind == usage_log::entry_kind::compiler_error;
  std::uint32_t host = index_find(p.hosts, e.host);
  if (host == UINT32_MAX) {
    if (!error_line) return nullptr;
    bool added = false;
    host = index_add(p.hosts, e.host, added);
    p.by_host.emplace_back();
  }
  pending_errors::waiting& w = p.by_host[host];
  const compiler_error* read = nullptr;
  if (w.held) {
    w.held = false;
    --p.held;
    if (!error_line && read_with_entry(w.entry, e, p.read))
      read = &p.read;
    else
      orphan(w.entry);
  }
  if (!error_line) return read;
  const std::size_t size = e.time_offset.size() + e.date_stamp.size() + e.group.size() + e.login.size() + e.uid.size() +
                           e.host.size() + e.error_rest.size();
  if (size > k_max_error_line) {
    orphan(e);
    return nullptr;
  }
  hold(w, e);
  ++p.held;
  return nullptr;
}

void finish_log(pending_errors& p, const orphan_handler& orphan) {
  for (pending_errors::waiting& w : p.by_host) {
    if (!w.held) continue;
    w.held = false;
    orphan(w.entry);
  }
  p.held = 0;
}

}  // namespace report
