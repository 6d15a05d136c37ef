#include "report/follow.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include "base/exit_status.h"
#include "base/whole_file.h"
#include "report/csv_output.h"
#include "report/file_follower.h"
#include "report/html_page.h"
#include "report/summary.h"
#include "usage_log/format.h"

namespace report {
namespace {

// The section that each refresh appends when standard output is no terminal.
constexpr std::string_view k_followed_sections[] = {"now", "stuck"};

// How far ahead of this host's clock a lab machine's may be, in seconds.
constexpr long long k_clock_ahead = 300;

// However quiet the log, the outputs are refreshed this often: the minutes of the stuck students
// move on.
constexpr long long k_longest_between_refreshes = 60;

// With --anonymise, the lines of the followed log are held until this many bytes or lines, their
// names learnt, then read.
constexpr std::size_t k_held_bytes = 4 << 20, k_held_lines = 1 << 16;

// Clears a terminal and puts the cursor at its top left corner.
constexpr std::string_view k_clear_screen = "\x1b[H\x1b[2J";

sigset_t end_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
  return set;
}

// "YYYY-MM-DD hh:mm:ss", local time.
std::string local_text(std::time_t at) {
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&at, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

stamp_number local_stamp(std::time_t at) {
  std::tm local{};
  if (localtime_r(&at, &local) == nullptr) return 0;
  return (local.tm_year + 1900LL) * 10000000000LL + (local.tm_mon + 1LL) * 100000000LL + local.tm_mday * 1000000LL +
         local.tm_hour * 10000LL + local.tm_min * 100LL + local.tm_sec;
}

// Lines of the followed log held for --anonymise: each as its place in `bytes`, or cut.
struct held_lines {
  std::string bytes;
  std::vector<std::pair<std::size_t, std::size_t>> lines;  // start, length; length npos: cut
};

struct follow_state {
  reading& r;
  std::string sources;
  file_follower file;
  held_lines held;
  usage_log::line_items items;  // scratch, for learning names
  long long new_lines = 0;      // since the last refresh
  std::time_t last_line = 0, last_refresh = 0;
  bool terminal = false;
  std::string warned;  // the latest failure told on standard error
};

// Learns the names of the lines held, then reads them. Returns "" or what is wrong.
std::string read_held(follow_state& s) {
  held_lines& h = s.held;
  if (h.lines.empty()) return "";
  for (const auto& [start, length] : h.lines) {
    if (length != std::string::npos)
      learn_line(s.r.names, s.items, std::string_view(h.bytes).substr(start, length), true);
  }
  finish_new_names(s.r);
  for (const auto& [start, length] : h.lines) {
    if (length == std::string::npos)
      read_line(s.r, {}, false);
    else
      read_line(s.r, std::string_view(h.bytes).substr(start, length), true);
  }
  h.bytes.clear();
  h.lines.clear();
  return check_pseudonyms(s.r.names);
}

// The sections of the summary that each refresh appends when it cannot redraw.
std::string followed_sections(const report_model& model) {
  std::string out;
  for (const std::string_view id : k_followed_sections) out += render_summary_section(model, id);
  return out;
}

// Reads the lines completed in the followed log since the last call. Returns "" or what is wrong;
// `fatal` says the report cannot go on.
std::string read_new(follow_state& s, bool& fatal) {
  fatal = false;
  // What is appended now was written by now, give or take a lab machine's clock a little ahead:
  // no later line is taken for now.
  s.r.t.clock = static_cast<long long>(std::time(nullptr)) - usage_log::k_offset_epoch;
  s.r.t.now_limit = s.r.t.clock + k_clock_ahead;
  const bool anonymised = s.r.asked->anonymise;
  std::string held_error;
  long long lines = 0;
  const line_handler on_line = [&](std::string_view line, bool whole) {
    ++lines;
    if (!anonymised) {
      read_line(s.r, line, whole);
      return;
    }
    if (!held_error.empty()) return;
    s.held.lines.emplace_back(s.held.bytes.size(), whole ? line.size() : std::string::npos);
    s.held.bytes.append(line);
    if (s.held.bytes.size() >= k_held_bytes || s.held.lines.size() >= k_held_lines) held_error = read_held(s);
  };
  std::uint64_t bytes = 0;
  const std::string error = follow_lines(s.file, on_line, bytes);
  if (held_error.empty()) held_error = read_held(s);
  if (lines > 0) s.last_line = std::time(nullptr);
  s.new_lines += lines;
  if (!held_error.empty()) {
    fatal = true;
    return held_error;
  }
  return error.empty() ? "" : log_name(s.file.path) + ": " + error;
}

void warn(follow_state& s, const std::string& error) {
  // The same failure at every refresh is told once.
  if (error.empty() || error == s.warned) return;
  s.warned = error;
  std::fflush(stdout);
  std::fprintf(stderr, "orvik-report: %s\n", error.c_str());
}

// Writes the outputs from what was read so far, judged at the clock's time; the last time, the
// entry CSV files too and the whole summary. Returns "" or the first failure.
std::string refresh(follow_state& s, bool last) {
  const options& o = *s.r.asked;
  const std::time_t now = std::time(nullptr);
  report_about about = about_of(o, s.sources);
  about.last_read = local_text(s.last_line);
  about.quiet = now - s.last_line >= k_quiet_minutes * 60;
  about.refresh = o.every;
  s.new_lines = 0;
  s.last_refresh = now;
  report_model model;
  std::string error = refresh_outputs(s.r, about, now, last, model);
  std::string out;
  if (s.terminal) {
    // Redrawn in place; without its last line end, 40 lines fit 40 lines of terminal.
    out = std::string(k_clear_screen) + render_summary(model);
    if (!last && out.ends_with('\n')) out.pop_back();
  } else {
    out = "Refresh " + local_text(now) + "; last line read " + about.last_read +
          (about.quiet ? ": the log has not grown for " + std::to_string(k_quiet_minutes) + " minutes\n" : "\n") +
          (last ? render_summary(model) : followed_sections(model));
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (std::fflush(stdout) != 0 && error.empty()) error = "standard output: " + std::string(std::strerror(errno));
  return error;
}

int fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "orvik-report: %s\n", message.c_str());
  return base::k_exit_internal_error;
}

}  // namespace

std::string refresh_outputs(reading& r, const report_about& about, std::time_t now, bool last, report_model& model) {
  const options& o = *r.asked;
  tally& t = r.t;
  finish_tally(t);
  t.now = static_cast<long long>(now) - usage_log::k_offset_epoch;
  t.has_now = true;
  t.now_stamp = local_stamp(now);
  model = compute_sections(t, !o.csv_dir.empty());
  model.about = about;
  std::string error;
  if (!o.csv_dir.empty()) {
    if (last) error = close_entry_csvs(r.csv);
    const std::string written = write_section_csvs(model, o.csv_dir);
    if (error.empty()) error = written;
  }
  if (!o.html_file.empty()) {
    const std::string written = base::write_whole_file(o.html_file, render_html(model));
    if (error.empty()) error = written;
  }
  return error;
}

void hold_end_signals() {
  const sigset_t set = end_signals();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  // Standard output closed by its reader ends following as a failure does, the outputs whole.
  ::signal(SIGPIPE, SIG_IGN);
}

void remove_leftovers(const options& o) {
  if (!o.html_file.empty()) base::remove_pending_leftovers(o.html_file);
  if (o.csv_dir.empty()) return;
  for (std::size_t i = 0; i < k_entry_csvs; ++i)
    base::remove_pending_leftovers(o.csv_dir + "/" + std::string(entry_csv_name(static_cast<entry_csv>(i))));
  // The section files are those of any report: an empty one names them all.
  const report_model empty = compute_sections(tally{}, true);
  for (const section& s : empty.sections) {
    if (has_csv(s)) base::remove_pending_leftovers(o.csv_dir + "/" + std::string(s.id) + ".csv");
  }
}

int follow_log(reading& r, const std::string& sources) {
  const options& o = *r.asked;
  follow_state s{r, sources, {}, {}, {}, 0, 0, 0, ::isatty(STDOUT_FILENO) == 1, {}};
  std::string error = start_following(s.file, o.logs.back());
  if (!error.empty()) {
    discard_entry_csvs(r.csv);
    return fail(log_name(o.logs.back()) + ": " + error);
  }
  // Until a line comes, the log last grew when it was last written.
  const std::time_t started = std::time(nullptr);
  struct stat st {};
  s.last_line = ::fstat(s.file.current.fd, &st) == 0 && st.st_mtime < started ? st.st_mtime : started;
  const std::time_t grew = s.last_line;
  bool fatal = false;
  error = read_new(s, fatal);
  if (!error.empty()) {
    stop_following(s.file);
    discard_entry_csvs(r.csv);
    return fail(error);
  }
  // What was there at the start came when the log was last written.
  s.last_line = grew;
  // Reads what came since; a failure the report cannot go on after ends following, its entry
  // CSV files dropped.
  const auto read_or_stop = [&] {
    error = read_new(s, fatal);
    warn(s, error);
    if (!fatal) return true;
    stop_following(s.file);
    discard_entry_csvs(r.csv);
    return false;
  };
  const sigset_t signals = end_signals();
  bool stopped = false;
  for (;;) {
    error = refresh(s, false);
    warn(s, error);
    if (error.starts_with("standard output: ")) {
      stopped = true;
      break;
    }
    // Waits for the next refresh, or for a signal to end; lines are read at each tick.
    for (;;) {
      // Every `every` seconds, and never past the refresh that a minute brings in any case.
      const long long to_minute = k_longest_between_refreshes - (std::time(nullptr) - s.last_refresh);
      const timespec wait{static_cast<std::time_t>(std::max(0LL, std::min(o.every, to_minute))), 0};
      const int signal = ::sigtimedwait(&signals, nullptr, &wait);
      if (signal > 0) {
        stopped = true;
        break;
      }
      if (signal < 0 && errno == EINTR) continue;
      if (!read_or_stop()) return fail(error);
      if (s.new_lines > 0 || std::time(nullptr) - s.last_refresh >= k_longest_between_refreshes) break;
    }
    if (stopped) break;
  }
  // What came before the signal is read too; a compiler-error line still waiting has no build.
  if (!read_or_stop()) return fail(error);
  stop_following(s.file);
  finish_log(r.errors, r.orphan);
  error = refresh(s, true);
  if (!error.empty()) {
    discard_entry_csvs(r.csv);
    return fail(error);
  }
  return base::k_exit_ok;
}

}  // namespace report
