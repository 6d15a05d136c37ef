#include "report/run.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "base/exit_status.h"
#include "base/whole_file.h"
#include "catalogue/settings.h"
#include "report/anonymiser.h"
#include "report/csv_output.h"
#include "report/duplicates.h"
#include "report/error_kind.h"
#include "report/error_lines.h"
#include "report/figures.h"
#include "report/html_page.h"
#include "report/log_reader.h"
#include "report/options.h"
#include "report/output_checks.h"
#include "report/pseudonym.h"
#include "report/sections.h"
#include "report/summary.h"
#include "report/tally.h"
#include "usage_log/syslog_frame.h"

namespace report {
namespace {

int fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "orvik-report: %s\n", message.c_str());
  return base::k_exit_internal_error;
}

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

// Reads the key of --anonymise into `names`: the file named with --anonymise-key, else the site's.
// Returns "" or what is wrong, with how to make a key.
std::string read_anonymise_key(const options& o, anonymiser& names) {
  const bool named = !o.anonymise_key.empty();
  const std::string path = named ? o.anonymise_key : std::string(catalogue::anonymise_key_path);
  const std::string problem = read_key_file(path, names.key);
  if (problem.empty()) return "";
  // Kept on one line, however long: the status 2 comes with one line on standard error.
  return (named ? "--anonymise-key: " : "--anonymise needs the site's key: ") + problem +
         "; make a key of random bytes with 'head -c 32 /dev/urandom > " + (named ? std::string("FILE") : path) +
         "; chmod 640 " + (named ? std::string("FILE") : path) + "'" +
         (named ? "" : ", or name one with --anonymise-key FILE");
}

std::string log_name(const std::string& log) { return log == "-" ? std::string("standard input") : log; }

// The first of the two readings that --anonymise makes: every login and uid, whatever the options
// leave out, since any of them may stand in another student's texts. Notes how far each log was
// read, so that the second reading sees the same lines.
std::string learn_every_name(const options& o, anonymiser& names, std::vector<read_extent>& extents) {
  usage_log::line_items items;
  const line_handler on_line = [&](std::string_view line, bool whole) {
    if (!whole) return;
    // Read as the second reading reads it, or a name there would stay unknown here.
    if (line.ends_with('\r')) line.remove_suffix(1);
    usage_log::parse_line(line, items);
    for (const usage_log::log_entry& e : items.entries) {
      // A compiler-error line's student is that of the build it labels, or it is shown nowhere.
      if (e.kind != usage_log::entry_kind::compiler_error) learn_names(names, e);
    }
  };
  for (std::size_t i = 0; i < o.logs.size(); ++i) {
    const std::string error = read_log(o.logs[i], on_line, extents[i]);
    if (!error.empty()) return log_name(o.logs[i]) + ": " + error;
    extents[i].limit = extents[i].read;
    extents[i].read = 0;
  }
  finish_names(names);
  return "";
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

report_about about_of(const options& o, const std::string& files) {
  std::string groups;
  for (const std::string& g : o.groups) groups += (groups.empty() ? "" : ", ") + g;
  return {files, asked_period(o), o.groups.empty() ? "all" : groups, o.anonymise, made_time()};
}

// Every group of the logs read, whatever the options leave out.
struct groups_read {
  text_index index;
  std::uint32_t latest = UINT32_MAX;  // lines come in runs of one group
};

void note_group(groups_read& read, std::string_view group) {
  if (read.latest != UINT32_MAX && read.index.keys[read.latest] == group) return;
  bool added = false;
  read.latest = index_add(read.index, group, added);
}

// The time offset of the newest modification among `logs`, or the largest offset when none can be
// told: no attempt later than it is taken for now.
long long newest_change(const std::vector<std::string>& logs) {
  bool known = false;
  long long newest = 0;
  for (const std::string& log : logs) {
    struct stat st {};
    if ((log == "-" ? ::fstat(0, &st) : ::stat(log.c_str(), &st)) != 0) continue;
    const long long offset = static_cast<long long>(st.st_mtime) - usage_log::k_offset_epoch;
    if (!known || offset > newest) newest = offset;
    known = true;
  }
  return known ? newest : LLONG_MAX;
}

// The CSV files, the page, then the summary, from the tally of every log read.
int write_outputs(const options& o, tally& t, entry_csvs& csv, const std::string& sources) {
  finish_tally(t);
  report_model model = compute_sections(t, !o.csv_dir.empty());
  model.about = about_of(o, sources);
  if (!o.csv_dir.empty()) {
    std::string error = close_entry_csvs(csv);
    if (error.empty()) error = write_section_csvs(model, o.csv_dir);
    if (!error.empty()) return fail(error);
  }
  if (!o.html_file.empty()) {
    const std::string error = base::write_whole_file(o.html_file, render_html(model));
    if (!error.empty()) return fail(error);
  }
  const std::string summary = render_summary(model);
  std::fwrite(summary.data(), 1, summary.size(), stdout);
  return std::fflush(stdout) == 0 ? base::k_exit_ok : fail("standard output: " + std::string(std::strerror(errno)));
}

}  // namespace

int run(int argc, char** argv) {
  options o;
  const std::string wrong = parse_options(std::vector<std::string>(argv + 1, argv + argc), o);
  if (!wrong.empty()) return fail(wrong + " (orvik-report --help lists the options)");
  if (o.help) {
    std::fputs(usage_text().c_str(), stdout);
    return base::k_exit_ok;
  }
  if (o.config) {
    const std::string text = config_text();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::fflush(stdout) == 0 ? base::k_exit_ok : fail("standard output: " + std::string(std::strerror(errno)));
  }
  if (o.version) {
    std::printf("orvik-report %.*s\n", static_cast<int>(catalogue::version.size()), catalogue::version.data());
    return base::k_exit_ok;
  }
  if (o.logs.empty()) o.logs.emplace_back(catalogue::log_path);
  const std::string refused = check_paths(o);
  if (!refused.empty()) return fail(refused);
  anonymiser names;
  if (o.anonymise) {
    const std::string error = read_anonymise_key(o, names);
    if (!error.empty()) return fail(error);
  }

  entry_csvs csv;
  if (!o.csv_dir.empty()) {
    const std::string error = open_entry_csvs(csv, o.csv_dir);
    if (!error.empty()) return fail(error);
  }
  tally t;
  t.refusals_counted = o.since < 0 && o.until < 0 && o.groups.empty();
  t.stuck = {o.stuck_attempts, o.window, o.stuck_after};
  t.now_limit = newest_change(o.logs);
  groups_read groups;
  std::vector<read_extent> extents(o.logs.size());
  if (o.anonymise) {
    const std::string error = learn_every_name(o, names, extents);
    if (!error.empty()) return fail(error);
  }
  usage_log::line_items items;
  pending_errors errors;
  // A compiler-error line outside the period or groups asked is left out with its build, read
  // with it or not.
  const orphan_handler orphan = [&](const usage_log::log_entry& e) {
    if (kept(o, e)) ++t.skipped[static_cast<std::size_t>(usage_log::skip_kind::orphan_error)];
  };
  std::string kind;
  compiler_error shown;
  // A syslog record the central host received twice counts once.
  duplicate_filter duplicates;
  if (const std::string error = start_duplicate_filter(duplicates); !error.empty()) return fail(error);
  usage_log::syslog_prefix prefix;
  const line_handler on_line = [&](std::string_view line, bool whole) {
    if (!whole) {
      ++t.skipped[static_cast<std::size_t>(usage_log::skip_kind::unrecognised)];
      return;
    }
    // A log that went through a CR LF conversion still reads.
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (usage_log::read_syslog_prefix(line, prefix) && prefix.from_orvik &&
        seen_before(duplicates, prefix.host, line)) {
      ++t.skipped[static_cast<std::size_t>(usage_log::skip_kind::duplicate)];
      return;
    }
    usage_log::parse_line(line, items);
    for (int k = 0; k < usage_log::k_skip_kinds; ++k)
      t.skipped[static_cast<std::size_t>(k)] += items.skipped[static_cast<std::size_t>(k)];
    if (!t.refusals_counted) t.skipped[static_cast<std::size_t>(usage_log::skip_kind::refusal)] = 0;
    for (usage_log::log_entry& e : items.entries) {
      // A compiler-error line waits for its build entry, which labels its attempt with it.
      const compiler_error* error = take_entry(errors, e, orphan);
      if (e.kind == usage_log::entry_kind::compiler_error) continue;
      if (!o.groups.empty()) note_group(groups, e.group);
      if (!kept(o, e)) {
        ++t.left_out;
        continue;
      }
      // The student is told by the login and uid as logged, shown as the pseudonyms.
      const std::string_view login = e.login, uid = e.uid;
      if (o.anonymise) anonymise(names, e);
      error_label label;
      if (error != nullptr) {
        shown = *error;
        error_kind(shown.message, kind);
        if (o.anonymise) anonymise_error(names, shown, kind);
        label = {kind, shown.message};
      }
      if (!o.csv_dir.empty()) {
        write_entry_row(csv, e);
        if (error != nullptr) write_error_row(csv, e, shown, kind);
      }
      tally_entry(t, e, login, uid);
      if (error != nullptr) tally_error(t, label);
    }
  };
  std::string sources;
  for (std::size_t i = 0; i < o.logs.size(); ++i) {
    const std::string error = read_log(o.logs[i], on_line, extents[i]);
    if (!error.empty()) return fail(log_name(o.logs[i]) + ": " + error);
    finish_log(errors, orphan);
    sources += (sources.empty() ? "" : ", ") + log_name(o.logs[i]);
  }
  if (o.anonymise) sources = anonymised_text(names, sources);

  // The groups and the students are known only now, and nothing is written yet: the entry CSV
  // files are pending.
  std::string error = unmatched_group(o.groups, groups.index.keys);
  if (error.empty() && o.anonymise) error = check_pseudonyms(names);
  if (!error.empty()) {
    discard_entry_csvs(csv);
    return fail(error);
  }
  return write_outputs(o, t, csv, sources);
}

}  // namespace report
