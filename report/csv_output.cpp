#include "report/csv_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "base/whole_file.h"
#include "report/figures.h"
#include "report/sections.h"
#include "report/tally.h"

namespace report {
namespace {

constexpr std::string_view k_builds_header =
    "time_offset,date,group,login,uid,directory,source,size,actors,status,host";
// Rows are written to their file a megabyte at a time.
constexpr std::size_t k_rows_at_once = 1 << 20;

constexpr std::string_view k_faults_header =
    "time_offset,date,group,login,uid,directory,source,size,line,column,rule,host";

// One row per attempt, a build or a fault line, with its outcome, for spreadsheets.
constexpr std::string_view k_attempts_header =
    "time_offset,date,group,login,uid,directory,source,size,exercise,outcome,status,line,column,rule,host";

// One row per compiler-error line read with its build.
constexpr std::string_view k_errors_header =
    "time_offset,date,group,login,uid,directory,source,size,file,line,column,count,message,kind,host";

// By `entry_csv`.
constexpr std::array<std::pair<std::string_view, std::string_view>, k_entry_csvs> k_entry_files = {{
    {"/builds.csv", k_builds_header},
    {"/faults.csv", k_faults_header},
    {"/attempts.csv", k_attempts_header},
    {"/errors.csv", k_errors_header},
}};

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

std::string failure(const std::string& path) { return path + ": " + std::strerror(errno); }

// Sets `csv.date` to the date stamp of `e` as a spreadsheet reads it: "YYYY-MM-DD--hh:mm:ss"
// becomes "YYYY-MM-DDThh:mm:ss".
void set_date(entry_csvs& csv, const usage_log::log_entry& e) {
  const std::size_t dashes = e.date_stamp.find("--");
  csv.date.assign(e.date_stamp.substr(0, dashes));
  if (dashes != std::string_view::npos) {
    csv.date += 'T';
    csv.date += e.date_stamp.substr(dashes + 2);
  }
}

// Writes the rows gathered to their files a megabyte at a time.
void flush_rows(entry_csvs& csv) {
  for (std::size_t i = 0; i < k_entry_csvs; ++i) {
    if (csv.rows[i].size() < k_rows_at_once) continue;
    base::append_to_pending_file(csv.files[i], csv.rows[i]);
    csv.rows[i].clear();
  }
}

// A cell as a CSV file holds it: rates without their " %", times in seconds, days as YYYY-MM-DD.
std::string csv_text(const cell& c) {
  switch (c.kind) {
    case cell_kind::text:
    case cell_kind::number: return c.text;
    case cell_kind::rate: {
      if (c.value < 0) return "";
      char text[32];
      std::snprintf(text, sizeof text, "%.1f", c.value);
      return text;
    }
    case cell_kind::seconds: return c.value < 0 ? "" : std::to_string(static_cast<long long>(c.value));
    case cell_kind::day: return c.value < 0 ? "" : day_text(static_cast<long long>(c.value));
  }
  return c.text;
}

// The columns of `s` that have a CSV heading, then every row.
std::string section_csv(const section& s) {
  std::string out;
  for (const column& c : s.columns) {
    if (c.csv.empty()) continue;
    if (!out.empty()) out += ',';
    out += c.csv;
  }
  out += "\r\n";
  for (const std::vector<cell>& row : s.rows) {
    bool first = true;
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
      if (s.columns[i].csv.empty()) continue;
      if (!first) out += ',';
      first = false;
      append_csv_field(out, csv_text(row[i]), row[i].kind != cell_kind::text);
    }
    out += "\r\n";
  }
  return out;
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
    // A spreadsheet strips leading blanks before it looks for a formula.
    const std::size_t first = field.find_first_not_of(' ');
    const char c = first == std::string_view::npos ? ' ' : field[first];
    formula = c == '=' || c == '+' || c == '-' || c == '@' || field[0] == '\t' || field[0] == '\r';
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

std::string_view entry_csv_name(entry_csv which) { return k_entry_files[which].first.substr(1); }

std::string open_entry_csvs(entry_csvs& csv, const std::string& dir) {
  // Others may read the CSV files but never plant anything among them.
  if (::mkdir(dir.c_str(), 0775) == 0)
    csv.dir = dir;
  else if (errno != EEXIST)
    return failure(dir);
  for (std::size_t i = 0; i < k_entry_csvs; ++i) {
    const std::string error = base::open_pending_file(csv.files[i], dir + std::string(k_entry_files[i].first));
    if (!error.empty()) return error;
    base::append_to_pending_file(csv.files[i], std::string(k_entry_files[i].second).append("\r\n"));
  }
  return "";
}

void write_entry_row(entry_csvs& csv, const usage_log::log_entry& e) {
  set_date(csv, e);
  const bool fault = e.kind == usage_log::entry_kind::fault;
  std::string& row = csv.rows[fault ? faults_csv : builds_csv];
  std::string& attempt = csv.rows[attempts_csv];
  // Every file opens with the run's record and the source.
  for (const field& f : {field{e.time_offset, true}, field{csv.date}, field{e.group}, field{e.login},
                         field{e.uid, true}, field{e.directory}, field{e.source}, field{e.size, true}}) {
    append_csv_field(row, f.text, f.numeric);
    row += ',';
    append_csv_field(attempt, f.text, f.numeric);
    attempt += ',';
  }
  const std::string_view outcome = outcome_word(outcome_of(e));
  const std::string_view exercise = exercise_of(e.directory, e.source);
  if (fault) {
    const char rule[2] = {static_cast<char>('0' + e.rule), '\0'};
    append_row(row, {{e.fault_line, true}, {e.fault_column, true}, {rule, true}, {e.host}});
    append_row(
        attempt,
        {{exercise}, {outcome}, {"", true}, {e.fault_line, true}, {e.fault_column, true}, {rule, true}, {e.host}});
  } else {
    // The actors column joins the names with single blanks instead of ", ".
    csv.actors.clear();
    for (std::size_t i = 0; i < e.actors.size(); ++i) {
      if (e.actors[i] == ',' && i + 1 < e.actors.size() && e.actors[i + 1] == ' ') continue;
      csv.actors += e.actors[i];
    }
    append_row(row, {{csv.actors}, {e.status, true}, {e.host}});
    append_row(attempt, {{exercise}, {outcome}, {e.status, true}, {"", true}, {"", true}, {"", true}, {e.host}});
  }
  flush_rows(csv);
}

void write_error_row(entry_csvs& csv, const usage_log::log_entry& e, const compiler_error& error,
                     std::string_view kind) {
  set_date(csv, e);
  append_row(csv.rows[errors_csv], {{e.time_offset, true},
                                    {csv.date},
                                    {e.group},
                                    {e.login},
                                    {e.uid, true},
                                    {e.directory},
                                    {e.source},
                                    {e.size, true},
                                    {error.file},
                                    {decimal_number(error.line), true},
                                    {decimal_number(error.column), true},
                                    {decimal_number(error.count), true},
                                    {error.message},
                                    {kind},
                                    {e.host}});
  flush_rows(csv);
}

std::string close_entry_csvs(entry_csvs& csv) {
  std::string error;
  for (std::size_t i = 0; i < k_entry_csvs; ++i) {
    if (csv.files[i].fd < 0) continue;
    base::append_to_pending_file(csv.files[i], csv.rows[i]);
    csv.rows[i].clear();
    // After a failure, the other files are left as they were too.
    if (error.empty())
      error = base::commit_pending_file(csv.files[i]);
    else
      base::discard_pending_file(csv.files[i]);
  }
  return error;
}

void discard_entry_csvs(entry_csvs& csv) {
  for (base::pending_file& file : csv.files) base::discard_pending_file(file);
  // A directory someone else filled meanwhile stays: rmdir removes only an empty one.
  if (!csv.dir.empty()) ::rmdir(csv.dir.c_str());
  csv.dir.clear();
}

std::string write_section_csvs(const report_model& model, const std::string& dir) {
  for (const section& s : model.sections) {
    if (!has_csv(s)) continue;
    const std::string error = base::write_whole_file(dir + "/" + std::string(s.id) + ".csv", section_csv(s));
    if (!error.empty()) return error;
  }
  return "";
}

}  // namespace report
