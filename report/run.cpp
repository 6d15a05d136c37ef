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
#include "report/error_kind.h"
#include "report/error_lines.h"
#include "report/figures.h"
#include "report/follow.h"
#include "report/html_page.h"
#include "report/log_reader.h"
#include "report/options.h"
#include "report/output_checks.h"
#include "report/pseudonym.h"
#include "report/reading.h"
#include "report/sections.h"
#include "report/summary.h"
#include "report/tally.h"

namespace report {
namespace {

int fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "orvik-report: %s\n", message.c_str());
  return base::k_exit_internal_error;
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
  // Until the outputs are whole, the signals that end following wait: no file is left half made.
  if (o.follow) hold_end_signals();
  reading r;
  if (const std::string error = start_reading(r, o); !error.empty()) return fail(error);
  if (o.anonymise) {
    const std::string error = read_anonymise_key(o, r.names);
    if (!error.empty()) return fail(error);
  }
  if (o.follow) remove_leftovers(o);
  if (!o.csv_dir.empty()) {
    const std::string error = open_entry_csvs(r.csv, o.csv_dir);
    if (!error.empty()) return fail(error);
  }
  r.t.now_limit = newest_change(o.logs);
  // The log followed is read by the follower, from its start.
  const std::size_t read_now = o.follow ? o.logs.size() - 1 : o.logs.size();
  std::vector<read_extent> extents(o.logs.size());
  if (o.anonymise) {
    const std::string error = learn_every_name(o, read_now, r.names, extents);
    if (!error.empty()) return fail(error);
    finish_new_names(r);
  }
  const line_handler on_line = [&r](std::string_view line, bool whole) { read_line(r, line, whole); };
  std::string sources;
  for (std::size_t i = 0; i < o.logs.size(); ++i) {
    sources += (sources.empty() ? "" : ", ") + log_name(o.logs[i]);
    if (i == read_now) break;
    const std::string error = read_log(o.logs[i], on_line, extents[i]);
    if (!error.empty()) return fail(log_name(o.logs[i]) + ": " + error);
    finish_log(r.errors, r.orphan);
  }
  if (o.anonymise) sources = anonymised_text(r.names, sources);
  if (o.follow) return follow_log(r, sources);

  // The groups and the students are known only now, and nothing is written yet: the entry CSV
  // files are pending.
  std::string error = unmatched_group(o.groups, r.groups.index.keys);
  if (error.empty() && o.anonymise) error = check_pseudonyms(r.names);
  if (!error.empty()) {
    discard_entry_csvs(r.csv);
    return fail(error);
  }
  return write_outputs(o, r.t, r.csv, sources);
}

}  // namespace report
