#include "report/reading.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/ascii.h"
#include "report/calendar.h"
#include "report/error_kind.h"
#include "report/figures.h"

namespace report {
namespace {

bool kept(const options& o, const usage_log::log_entry& e) {
  if (o.since >= 0 || o.until >= 0) {
    const long long day = e.day;
    if (day < 0 || (o.since >= 0 && day < o.since) || (o.until >= 0 && day > o.until)) return false;
  }
  if (o.groups.empty()) return true;
  for (const std::string& g : o.groups) {
    if (base::same_ignoring_case(g, e.group)) return true;
  }
  return false;
}

void note_group(groups_read& read, std::string_view group) {
  if (read.latest != UINT32_MAX && read.index.keys[read.latest] == group) return;
  bool added = false;
  read.latest = index_add(read.index, group, added);
}

// The period --since and --until ask for: "2024-03-04 to 2024-03-08", "from 2024-03-04",
// "to 2024-03-08" or "all".
std::string asked_period(const options& o) {
  if (o.since >= 0 && o.until >= 0) return day_text(o.since) + " to " + day_text(o.until);
  if (o.since >= 0) return "from " + day_text(o.since);
  if (o.until >= 0) return "to " + day_text(o.until);
  return "all";
}

// The local time "YYYY-MM-DD hh:mm" now, or at SOURCE_DATE_EPOCH when set, for outputs that must
// come out the same from one run to the next.
std::string made_time() {
  std::time_t now = std::time(nullptr);
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (epoch != nullptr && *epoch != '\0' && std::strspn(epoch, "0123456789") == std::strlen(epoch))
    now = static_cast<std::time_t>(std::strtoll(epoch, nullptr, 10));
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&now, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

}  // namespace

std::string start_reading(reading& r, const options& o) {
  r.asked = &o;
  r.t.refusals_counted = o.since < 0 && o.until < 0 && o.groups.empty();
  r.t.stuck = {o.stuck_attempts, o.window, o.stuck_after};
  // A compiler-error line outside the period or groups asked is left out with its build, read
  // with it or not.
  r.orphan = [&r](const usage_log::log_entry& e) {
    if (kept(*r.asked, e)) ++r.t.skipped[static_cast<std::size_t>(usage_log::skip_kind::orphan_error)];
  };
  return start_duplicate_filter(r.duplicates);
}

void read_line(reading& r, std::string_view line, bool whole) {
  const options& o = *r.asked;
  tally& t = r.t;
  if (!whole) {
    ++t.skipped[static_cast<std::size_t>(usage_log::skip_kind::unrecognised)];
    return;
  }
  // A log that went through a CR LF conversion still reads.
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (usage_log::read_syslog_prefix(line, r.prefix) && r.prefix.from_orvik &&
      seen_before(r.duplicates, r.prefix.host,
                  line.substr(0, static_cast<std::size_t>(r.prefix.host.data() - line.data())), line)) {
    ++t.skipped[static_cast<std::size_t>(usage_log::skip_kind::duplicate)];
    return;
  }
  usage_log::parse_line(line, r.items);
  for (int k = 0; k < usage_log::k_skip_kinds; ++k)
    t.skipped[static_cast<std::size_t>(k)] += r.items.skipped[static_cast<std::size_t>(k)];
  if (!t.refusals_counted) t.skipped[static_cast<std::size_t>(usage_log::skip_kind::refusal)] = 0;
  for (usage_log::log_entry& e : r.items.entries) {
    // A compiler-error line waits for its build entry, which labels its attempt with it.
    const compiler_error* error = take_entry(r.errors, e, r.orphan);
    if (e.kind == usage_log::entry_kind::compiler_error) continue;
    if (!o.groups.empty()) note_group(r.groups, e.group);
    if (!kept(o, e)) {
      ++t.left_out;
      continue;
    }
    // The student is told by the login and uid as logged, shown as the pseudonyms.
    const std::string_view login = e.login, uid = e.uid;
    if (o.anonymise) anonymise(r.names, e);
    error_label label;
    if (error != nullptr) {
      r.shown = *error;
      error_kind(r.shown.message, r.kind);
      if (o.anonymise) anonymise_error(r.names, r.shown, r.kind);
      label = {r.kind, r.shown.message};
    }
    if (!o.csv_dir.empty()) {
      write_entry_row(r.csv, e);
      if (error != nullptr) write_error_row(r.csv, e, r.shown, r.kind);
    }
    tally_entry(t, e, login, uid);
    if (error != nullptr) tally_error(t, label);
  }
}

void learn_line(anonymiser& names, usage_log::line_items& items, std::string_view line, bool whole) {
  if (!whole) return;
  // Read as the second reading reads it, or a name there would stay unknown here.
  if (line.ends_with('\r')) line.remove_suffix(1);
  usage_log::parse_line(line, items);
  for (const usage_log::log_entry& e : items.entries) {
    // A compiler-error line's student is that of the build it labels, or it is shown nowhere.
    if (e.kind != usage_log::entry_kind::compiler_error) learn_names(names, e);
  }
}

std::string learn_every_name(const options& o, std::size_t count, anonymiser& names,
                             std::vector<read_extent>& extents) {
  usage_log::line_items items;
  const line_handler on_line = [&](std::string_view line, bool whole) { learn_line(names, items, line, whole); };
  for (std::size_t i = 0; i < count; ++i) {
    const std::string error = read_log(o.logs[i], on_line, extents[i]);
    if (!error.empty()) return log_name(o.logs[i]) + ": " + error;
    extents[i].limit = extents[i].read;
    extents[i].read = 0;
  }
  return "";
}

void finish_new_names(reading& r) {
  anonymiser& a = r.names;
  if (a.matcher.ready && a.first_logins.empty() && a.first_uids.empty()) return;
  r.logins.insert(r.logins.end(), a.first_logins.begin(), a.first_logins.end());
  r.uids.insert(r.uids.end(), a.first_uids.begin(), a.first_uids.end());
  a.first_logins = r.logins;
  a.first_uids = r.uids;
  a.matcher = {};
  finish_names(a);
}

std::string log_name(const std::string& log) { return log == "-" ? std::string("standard input") : log; }

report_about about_of(const options& o, const std::string& files) {
  std::string groups;
  for (const std::string& g : o.groups) groups += (groups.empty() ? "" : ", ") + g;
  return {files, asked_period(o), o.groups.empty() ? "all" : groups, o.anonymise, made_time(), "", false, 0};
}

}  // namespace report
