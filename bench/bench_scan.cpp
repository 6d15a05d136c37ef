// Times the whole scan (lexer and structure checker) on generated Ada sources of several shapes and
// prints, per shape, the best of three wall-clock and CPU times, the throughput (per CPU second) and
// the peak resident memory of the process that scanned.
// Each scan runs in its own child process so that its peak memory is its own. Inputs go to a fresh
// directory under /tmp, removed at the end. Usage: bench_scan [size-in-MB of the large realistic file]

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "analysis/lexer.h"
#include "analysis/scan.h"

namespace {

constexpr double k_mb = 1024.0 * 1024.0;

// Writes a file by appending text in large blocks, so the generator itself stays small in memory.
class writer {
 public:
  explicit writer(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}
  ~writer() {
    flush();
    std::fclose(file_);
  }
  writer& operator<<(const std::string& text) {
    buffer_ += text;
    written_ += text.size();
    if (buffer_.size() > (1 << 20)) flush();
    return *this;
  }
  std::size_t written() const { return written_; }

 private:
  void flush() {
    std::fwrite(buffer_.data(), 1, buffer_.size(), file_);
    buffer_.clear();
  }
  std::FILE* file_;
  std::string buffer_;
  std::size_t written_ = 0;
};

// A first-year program of about `bytes` bytes: with clauses, subprograms with parameters, records,
// main variables, then a long body of assignments, conditionals, loops, calls, comments and declare
// blocks. It has no structural fault, so the scan runs to the end and records the last with clause.
void realistic(const std::string& path, std::size_t bytes) {
  writer w(path);
  w << "-- Programme de la mission 1\nwith Ada.Text_IO; use Ada.Text_IO;\nwith P_Esiut; use P_Esiut;\n"
       "with Ada.Integer_Text_IO;\n\nprocedure Mission1 is\n\n";
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    w << "   procedure Trace_" + n +
             " (X : in Integer; Y : in out Float) is\n      Z : Integer := X * 2;\n"
             "   begin\n      Y := Y + Float (Z); -- mise a jour\n      Put_Line (\"Trace \" & Integer'Image (X));\n"
             "   end Trace_" +
             n + ";\n\n   function Carre_" + n +
             " (N : Integer) return Integer is\n   begin\n"
             "      return N * N;\n   end Carre_" +
             n + ";\n\n";
  }
  w << "   type Point is record\n      X, Y : Integer;\n   end record;\n   Max : constant Integer := 16#FF#;\n"
       "   Total : Integer := 0;\n   P : Point;\n   F : Float := 1.5E-3;\n\nbegin\n";
  int i = 0;
  while (w.written() + 200 < bytes) {
    const std::string n = std::to_string(i++ % 200);
    w << "   Total := Total + Carre_" + n +
             " (P.X); -- cumul\n   if Total > Max then\n      Put_Line (\"trop \"\"grand\"\"\");\n"
             "   elsif Total = 'c' then null;\n   end if;\n   for I in 1 .. 10 loop\n      Trace_" +
             n +
             " (I, F);\n"
             "   end loop;\n   declare\n      K : Integer := 2#1010#;\n   begin\n      P.Y := K;\n   end;\n";
  }
  w << "end Mission1;\nwith Tail;\n";
}

// One with clause per line, `count` dotted names in all.
void many_names(const std::string& path, int count) {
  writer w(path);
  for (int i = 0; i < count; ++i) w << "with Paquet_" + std::to_string(i) + ".Enfant;\n";
}

// One with clause of `count` one-letter names: "with a,a,a,...;", two bytes a name.
void one_clause(const std::string& path, int count) {
  writer w(path);
  std::string piece = "with a";
  for (int i = 1; i < count; ++i) {
    piece += ",a";
    if (piece.size() >= (1 << 16)) {
      w << piece;
      piece.clear();
    }
  }
  w << piece + ";\n";
}

// `depth` declare blocks nested in the main body, then closed.
void nested_blocks(const std::string& path, int depth) {
  writer w(path);
  w << "procedure Mission1 is\nbegin\n";
  for (int i = 0; i < depth; ++i) w << "declare X : Integer; begin\n";
  for (int i = 0; i < depth; ++i) w << "end;\n";
  w << "end Mission1;\nwith Tail;\n";
}

// A program whose body is one line of about `bytes` bytes.
void long_line(const std::string& path, std::size_t bytes) {
  writer w(path);
  w << "with Tail; procedure Mission1 is Total : Integer := 0; begin ";
  while (w.written() + 40 < bytes) w << "Total := Total + 1; Put (Total); ";
  w << "end Mission1;\n";
}

// A main variable named by one word of about `bytes` bytes, then ordinary statements.
void long_word(const std::string& path, std::size_t bytes) {
  writer w(path);
  w << "with Tail; procedure Mission1 is\n";
  std::string word = "V";
  std::string chunk(1 << 20, 'x');
  w << word;
  while (w.written() + (1 << 20) < bytes / 2) w << chunk;
  w << " : Integer;\nbegin\n";
  while (w.written() + 40 < bytes) w << "Total := Total + 1; Put (Total);\n";
  w << "end Mission1;\n";
}

struct measure {
  double seconds;      // wall-clock time of the scan
  double cpu_seconds;  // user and system time of the child
  long peak_kb;
  std::string note;
};

// Runs `scan` in a child with standard output discarded; reports its time and peak memory.
measure in_child(const std::function<std::string()>& scan) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) std::exit(2);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_fds[0]);
    const int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDOUT_FILENO);
    const auto start = std::chrono::steady_clock::now();
    const std::string note = scan();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string report = std::to_string(seconds) + " " + note;
    if (write(pipe_fds[1], report.data(), report.size()) < 0) _exit(3);
    std::fflush(stdout);
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string report;
  char buffer[256];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) report.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto cpu = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  measure m{-1, cpu(usage.ru_utime) + cpu(usage.ru_stime), usage.ru_maxrss, "child failed"};
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    const std::size_t space = report.find(' ');
    m.seconds = std::stod(report.substr(0, space));
    m.note = report.substr(space + 1);
  }
  return m;
}

std::string scan_note(const std::string& path) {
  // No input below has a fault; one would end the child without a note.
  const analysis::name_list actors = analysis::find_actors(path, true);
  return std::to_string(actors.size()) + " actors, first " + (actors.empty() ? "-" : std::string(*actors.begin()));
}

std::string lex_note(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  analysis::lexbuf buf = analysis::make_lexbuf(analysis::fd_source(fd));
  long tokens = 0;
  while (analysis::token(buf) != analysis::token_kind::End_of_file) ++tokens;
  close(fd);
  return std::to_string(tokens) + " tokens";
}

double file_mb(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  const off_t size = lseek(fd, 0, SEEK_END);
  close(fd);
  return static_cast<double>(size) / k_mb;
}

// Scans `path` three times and prints the best time, since the machine is shared with other work.
double report(const std::string& shape, const std::string& path, bool lexer_only = false) {
  measure m = in_child([&] { return lexer_only ? lex_note(path) : scan_note(path); });
  for (int i = 0; i < 2; ++i) {
    const measure again = in_child([&] { return lexer_only ? lex_note(path) : scan_note(path); });
    if (again.seconds < m.seconds) m.seconds = again.seconds;
    if (again.cpu_seconds < m.cpu_seconds) m.cpu_seconds = again.cpu_seconds;
    if (again.peak_kb > m.peak_kb) m.peak_kb = again.peak_kb;
  }
  const double mb = file_mb(path);
  std::printf("%-34s %7.1f MB %7.3f s %7.3f s %7.1f MB/s %7.1f MB   %s\n", shape.c_str(), mb, m.seconds, m.cpu_seconds,
              mb / m.cpu_seconds, static_cast<double>(m.peak_kb) / 1024.0, m.note.c_str());
  std::fflush(stdout);
  return m.cpu_seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t big_mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  char pattern[] = "/tmp/orvik-bench-scan-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 2;
  const std::string dir = pattern;
  const std::size_t mb = 1 << 20;

  std::printf("%-34s %10s %9s %9s %12s %10s\n", "shape", "size", "wall", "cpu", "cpu MB/s", "peak RSS");
  const std::string empty = dir + "/empty.adb";
  writer(empty) << "";
  report("empty file (baseline)", empty);

  const std::string small = dir + "/realistic-small.adb";
  realistic(small, big_mb * mb / 10);
  const double t_small = report("realistic, 1/10 size", small);
  std::remove(small.c_str());

  const std::string big = dir + "/realistic.adb";
  realistic(big, big_mb * mb);
  const double t_big = report("realistic", big);
  report("realistic, lexer alone", big, true);
  std::remove(big.c_str());
  std::printf("time ratio realistic full / 1/10 size: %.2f (10 when linear, cpu time)\n", t_big / t_small);

  const std::string names = dir + "/names.adb";
  many_names(names, 100'000);
  const double t_names_small = report("100,000 names in with clauses", names);
  many_names(names, 1'000'000);
  const double t_names = report("1,000,000 names in with clauses", names);
  one_clause(names, 25'000'000);
  report("with a,a,a,... (25,000,000 names)", names);
  std::remove(names.c_str());
  std::printf("time ratio 1,000,000 / 100,000 names: %.2f (10 when linear)\n", t_names / t_names_small);

  const std::string nested = dir + "/nested.adb";
  nested_blocks(nested, 20'000);
  const double t_nested_small = report("20,000 nested declare blocks", nested);
  nested_blocks(nested, 200'000);
  const double t_nested = report("200,000 nested declare blocks", nested);
  std::remove(nested.c_str());
  std::printf("time ratio 200,000 / 20,000 blocks: %.2f (10 when linear)\n", t_nested / t_nested_small);

  const std::string line = dir + "/line.adb";
  long_line(line, 5 * mb);
  const double t_line_small = report("one 5 MB line", line);
  long_line(line, 50 * mb);
  const double t_line = report("one 50 MB line", line);
  std::remove(line.c_str());
  std::printf("time ratio 50 MB / 5 MB line: %.2f (10 when linear)\n", t_line / t_line_small);

  const std::string word = dir + "/word.adb";
  long_word(word, 100 * mb);
  report("50 MB variable name, 100 MB file", word);
  std::remove(word.c_str());

  std::remove(empty.c_str());
  rmdir(dir.c_str());
  return 0;
}
