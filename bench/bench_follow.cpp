// The cost of one refresh of orvik-report --follow as the log grows: on each log named, every line
// but the last 500 is read and the outputs written once, then five times 100 more lines are read
// and the outputs refreshed (the page and the CSV files that sum up written in OUT_DIR), each
// timed; prints the median with its parts, and the ratio of each log's to the first's.
//   bench_follow OUT_DIR LOG...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/csv_output.h"
#include "report/follow.h"
#include "report/reading.h"
#include "report/summary.h"

namespace {

constexpr std::size_t k_new_lines = 100, k_rounds = 5;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct refresh_times {
  std::size_t lines = 0;
  long long entries = 0;
  double read = 0, outputs = 0, summary = 0, total = 0;  // medians, seconds
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Returns false when the log cannot be read or the outputs written.
bool time_refreshes(const std::string& log, const std::string& out_dir, refresh_times& times) {
  std::vector<std::string> lines;
  std::ifstream in(log, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.size() < k_new_lines * k_rounds) return false;
  times.lines = lines.size();
  report::options o;
  o.follow = true;
  o.window = 20;
  o.stuck_after = 10;
  o.csv_dir = out_dir + "/csv";
  o.html_file = out_dir + "/page.html";
  std::error_code ignored;
  std::filesystem::create_directories(out_dir, ignored);
  report::reading r;
  if (!report::start_reading(r, o).empty()) return false;
  if (!report::open_entry_csvs(r.csv, o.csv_dir).empty()) return false;
  std::size_t next = lines.size() - k_new_lines * k_rounds;
  for (std::size_t i = 0; i < next; ++i) report::read_line(r, lines[i], true);
  report::report_model model;
  const report::report_about about{log, "all", "all", false, "", "", false, 1};
  if (!report::refresh_outputs(r, about, std::time(nullptr), false, model).empty()) return false;
  std::vector<double> read, outputs, summary, total;
  for (std::size_t round = 0; round < k_rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < k_new_lines; ++i) report::read_line(r, lines[next++], true);
    read.push_back(seconds_since(start));
    const auto written = std::chrono::steady_clock::now();
    if (!report::refresh_outputs(r, about, std::time(nullptr), false, model).empty()) return false;
    outputs.push_back(seconds_since(written));
    const auto shown = std::chrono::steady_clock::now();
    if (report::render_summary(model).empty()) return false;
    summary.push_back(seconds_since(shown));
    total.push_back(seconds_since(start));
  }
  times.entries = r.t.total.builds + r.t.total.refused;
  times.read = median(read);
  times.outputs = median(outputs);
  times.summary = median(summary);
  times.total = median(total);
  report::discard_entry_csvs(r.csv);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: bench_follow OUT_DIR LOG...\n", stderr);
    return 2;
  }
  std::printf("%-12s %10s %12s %10s %12s %10s %10s %8s\n", "entries", "lines", "read 100 ms", "outputs ms",
              "summary ms", "refresh ms", "x first", "");
  double first = 0;
  for (int i = 2; i < argc; ++i) {
    refresh_times times;
    const std::string out = std::string(argv[1]) + "/" + std::to_string(i);
    if (!time_refreshes(argv[i], out, times)) {
      std::fprintf(stderr, "bench_follow: %s: cannot be read, or the outputs in %s cannot be written\n", argv[i],
                   out.c_str());
      return 1;
    }
    if (i == 2) first = times.total;
    std::printf("%-12lld %10zu %12.2f %10.2f %12.2f %10.2f %10.2f\n", times.entries, times.lines, times.read * 1e3,
                times.outputs * 1e3, times.summary * 1e3, times.total * 1e3, times.total / first);
  }
  return 0;
}
