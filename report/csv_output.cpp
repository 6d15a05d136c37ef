#include "report/csv_output.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "base/whole_file.h"
#include "report/figures.h"

namespace report {
namespace {

constexpr std::string_view k_builds_header =
    "time_offset,date,group,login,uid,directory,source,size,actors,status,host";
// Rows are written to their file a megabyte at a time.
constexpr std::size_t k_rows_at_once = 1 << 20;

constexpr std::string_view k_faults_header =
    "time_offset,date,group,login,uid,directory,source,size,line,column,rule,host";

// One field of a row and whether it is numeric.
struct field {
  std::string_view text;
  bool numeric = false;
};

void append_row(std::string& out, std::initializer_list<field> fields) {
  bool first = true;
  for (const field& f : fields) {
    if (!first) out += ',';
    first = false;
    append_csv_field(out, f.text, f.numeric);
  }
  out += "\r\n";
}

std::string rate(double value) {
  if (value < 0) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// A row of students.csv, exercises.csv, groups.csv or hosts.csv: the name, the outcome counts
// (as `header` names them), then `more`.
void append_counts_row(std::string& out, std::string_view name, const outcome_counts& c,
                       std::initializer_list<field> more) {
  append_csv_field(out, name, false);
  for (const long long n : {c.builds, c.successes, c.failures, c.unknown}) out += ',' + std::to_string(n);
  out += ',' + rate(success_rate(c));
  for (const field& f : more) {
    out += ',';
    append_csv_field(out, f.text, f.numeric);
  }
  out += "\r\n";
}

std::string failure(const std::string& path) { return path + ": " + std::strerror(errno); }

std::string header(std::string_view first) {
  return std::string(first) + ",builds,successes,failures,unknown,success_rate";
}

}  // namespace

// Bytes that make a field quoted (1), and the quote, which is also doubled (2).
constexpr auto k_csv_special = [] {
  std::array<unsigned char, 256> table{};
  table[','] = table['\r'] = table['\n'] = 1;
  table['"'] = 3;
  return table;
}();

void append_csv_field(std::string& out, std::string_view field, bool numeric) {
  bool formula = false;
  if (!numeric && !field.empty()) {
    const char c = field[0];
    formula = c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
  }
  // One pass finds whether the field needs quotes and holds a quote to double; most fields need
  // neither and are appended whole.
  unsigned char special = 0;
  for (const char c : field) special |= k_csv_special[static_cast<unsigned char>(c)];
  const bool quoted = (special & 1) != 0, doubled = (special & 2) != 0;
  if (quoted) out += '"';
  if (formula) out += '\'';
  if (!doubled) {
    out += field;
  } else {
    for (const char c : field) {
      if (c == '"') out += '"';
      out += c;
    }
  }
  if (quoted) out += '"';
}

std::string open_entry_csvs(entry_csvs& csv, const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST) return failure(dir);
  for (const auto& [file, name, header] : {std::tuple{&csv.builds, "/builds.csv", k_builds_header},
                                           std::tuple{&csv.faults, "/faults.csv", k_faults_header}}) {
    const std::string path = dir + name;
    *file = std::fopen(path.c_str(), "wb");
    if (*file == nullptr) return failure(path);
    std::setvbuf(*file, nullptr, _IOFBF, 1 << 16);
    std::fputs(std::string(header).append("\r\n").c_str(), *file);
  }
  return "";
}

void write_entry_row(entry_csvs& csv, const usage_log::log_entry& e) {
  csv.date.assign(e.date_stamp);
  const std::size_t dashes = csv.date.find("--");
  if (dashes != std::string::npos) csv.date.replace(dashes, 2, "T");
  const bool fault = e.kind == usage_log::entry_kind::fault;
  std::string& row = fault ? csv.faults_rows : csv.builds_rows;
  // Both files open with the run's record and the source.
  for (const field& f : {field{e.time_offset, true}, field{csv.date}, field{e.group}, field{e.login},
                         field{e.uid, true}, field{e.directory}, field{e.source}, field{e.size, true}}) {
    append_csv_field(row, f.text, f.numeric);
    row += ',';
  }
  if (fault) {
    const char rule[2] = {static_cast<char>('0' + e.rule), '\0'};
    append_row(row, {{e.fault_line, true}, {e.fault_column, true}, {rule, true}, {e.host}});
  } else {
    // The actors column joins the names with single blanks instead of ", ".
    csv.actors.clear();
    for (std::size_t i = 0; i < e.actors.size(); ++i) {
      if (e.actors[i] == ',' && i + 1 < e.actors.size() && e.actors[i + 1] == ' ') continue;
      csv.actors += e.actors[i];
    }
    append_row(row, {{csv.actors}, {e.status, true}, {e.host}});
  }
  if (row.size() >= k_rows_at_once) {
    std::fwrite(row.data(), 1, row.size(), fault ? csv.faults : csv.builds);
    row.clear();
  }
}

std::string close_entry_csvs(entry_csvs& csv, const std::string& dir) {
  std::string error;
  for (const auto& [file, rows, name] : {std::tuple{&csv.builds, &csv.builds_rows, "/builds.csv"},
                                         std::tuple{&csv.faults, &csv.faults_rows, "/faults.csv"}}) {
    if (*file == nullptr) continue;
    std::fwrite(rows->data(), 1, rows->size(), *file);
    rows->clear();
    const bool failed = std::ferror(*file) != 0;
    const bool closed = std::fclose(*file) == 0;
    *file = nullptr;
    if ((failed || !closed) && error.empty()) error = failure(dir + name);
  }
  return error;
}

std::string write_tally_csvs(const tally& t, const std::string& dir) {
  // Students: each with the longest current run of failures of the student on one exercise.
  std::vector<stuck_student> stuck_by_student(t.students.size());
  for (const stuck_student& s : stuck_students(t, t.students.size())) stuck_by_student[s.student] = s;
  std::string out =
      header("login") + ",uid,group,exercises,failures_in_a_row,stuck_exercise,first_date,last_date,faults\r\n";
  for (std::size_t i = 0; i < t.students.size(); ++i) {
    const student_stats& s = t.students[i];
    const stuck_student& stuck = stuck_by_student[i];
    append_counts_row(out, s.login, s.counts,
                      {{s.uid, true},
                       {s.group},
                       {std::to_string(s.exercises), true},
                       {std::to_string(stuck.failures), true},
                       {stuck.failures > 0 ? std::string_view(t.exercises[stuck.exercise].name) : ""},
                       {s.first_day < 0 ? "" : day_text(s.first_day), true},
                       {s.last_day < 0 ? "" : day_text(s.last_day), true},
                       {std::to_string(s.faults), true}});
  }
  std::string error = base::write_whole_file(dir + "/students.csv", out);
  if (!error.empty()) return error;

  // Exercises: the faults by rule, then the time-to-fix.
  out = header("exercise") + ",students,faults";
  for (int r = 1; r <= usage_log::k_rules; ++r) out += ",faults_rule_" + std::to_string(r);
  out += ",fixed,median_fix_s,p90_fix_s,open\r\n";
  const auto seconds = [](long long s) { return s < 0 ? std::string() : std::to_string(s); };
  for (const std::uint32_t i : exercises_by_failures(t)) {
    const exercise_stats& e = t.exercises[i];
    const rule_counts& r = e.faults_by_rule;
    static_assert(usage_log::k_rules == 7, "one column per rule");
    append_counts_row(out, e.name, e.counts,
                      {{std::to_string(e.students), true},
                       {std::to_string(e.faults), true},
                       {std::to_string(r[1]), true},
                       {std::to_string(r[2]), true},
                       {std::to_string(r[3]), true},
                       {std::to_string(r[4]), true},
                       {std::to_string(r[5]), true},
                       {std::to_string(r[6]), true},
                       {std::to_string(r[7]), true},
                       {std::to_string(e.fixed), true},
                       {seconds(e.median_fix), true},
                       {seconds(e.p90_fix), true},
                       {std::to_string(e.open), true}});
  }
  error = base::write_whole_file(dir + "/exercises.csv", out);
  if (!error.empty()) return error;

  out = header("group") + ",students\r\n";
  for (const std::uint32_t i : groups_by_name(t)) {
    const group_stats& g = t.groups[i];
    append_counts_row(out, g.name, g.counts, {{std::to_string(g.students), true}});
  }
  error = base::write_whole_file(dir + "/groups.csv", out);
  if (!error.empty()) return error;

  out = header("host") + "\r\n";
  for (const std::uint32_t i : hosts_by_builds(t)) {
    const host_stats& h = t.hosts[i];
    append_counts_row(out, h.name, h.counts, {});
  }
  error = base::write_whole_file(dir + "/hosts.csv", out);
  if (!error.empty()) return error;

  out = "kind,count\r\n";
  for (int k = 0; k < usage_log::k_skip_kinds; ++k) {
    append_row(out, {{usage_log::skip_label(static_cast<usage_log::skip_kind>(k))},
                     {std::to_string(t.skipped[static_cast<std::size_t>(k)]), true}});
  }
  append_row(out, {{"left out by --since, --until or --group"}, {std::to_string(t.left_out), true}});
  return base::write_whole_file(dir + "/skipped.csv", out);
}

}  // namespace report
