#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/whole_file.h"
#include "report/error_lines.h"
#include "report/sections.h"
#include "usage_log/parse.h"

namespace report {

// Appends one RFC 4180 field: a text field that a spreadsheet would take for a formula (it begins
// with '=', '+', '-', '@', blanks before one of those, a tab or a carriage return) gets a leading
// single quote; a field holding
// a comma, a double quote or a line end is quoted. `numeric` fields are written as they are.
void append_csv_field(std::string& out, std::string_view field, bool numeric);

// The CSV files with one row per line read, written as the logs are read, each to a temporary file
// that replaces it when closed.
enum entry_csv : std::size_t { builds_csv, faults_csv, attempts_csv, errors_csv, k_entry_csvs };

struct entry_csvs {
  std::array<base::pending_file, k_entry_csvs> files;
  std::array<std::string, k_entry_csvs> rows;  // rows not yet written, a megabyte at a time
  std::string actors, date;                    // reused from row to row
  std::string dir;                             // set when `open_entry_csvs` created it
};

// The name of entry CSV file `which` in its directory: "builds.csv".
std::string_view entry_csv_name(entry_csv which);

// Creates `dir` when missing (never writable by everyone) and opens `dir`/builds.csv,
// `dir`/faults.csv, `dir`/attempts.csv and `dir`/errors.csv with their headers; returns "" or the
// failure.
std::string open_entry_csvs(entry_csvs& csv, const std::string& dir);

// Writes the row of `e` to builds.csv, or to faults.csv for a fault line, and to attempts.csv.
void write_entry_row(entry_csvs& csv, const usage_log::log_entry& e);

// Writes to errors.csv the row of compiler-error line `error` of build `e`, with its `kind`: the
// build's record and source, then the error's file, its line and column and count as numbers
// (a printed "09" is 9), its message, its kind and the host.
void write_error_row(entry_csvs& csv, const usage_log::log_entry& e, const compiler_error& error,
                     std::string_view kind);

// Closes the files, each replacing its target; returns "" or the first failure, with the files
// not yet replaced left as they were.
std::string close_entry_csvs(entry_csvs& csv);

// Removes the temporary files, the targets left as they were, and the directory when
// `open_entry_csvs` created it and nothing else is in it.
void discard_entry_csvs(entry_csvs& csv);

// Writes in `dir` the CSV file of each section that has one (groups.csv, hosts.csv, exercises.csv,
// students.csv, identities.csv, skipped.csv); returns "" or the failure.
std::string write_section_csvs(const report_model& model, const std::string& dir);

}  // namespace report
