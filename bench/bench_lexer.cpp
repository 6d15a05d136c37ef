// bench_lexer [MB [ADVERSARIAL_MB]]: lexer speed against the speed of merely reading the same file
// in the lexer's chunks, peak memory, and the growth of time on inputs that make a naive
// longest-match lexer quadratic. Files are generated in /tmp and removed afterwards.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

#include "analysis/lexer.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Writes a file of about `bytes` bytes to /tmp by calling `more` for pieces; returns its path.
std::string write_file(const char* tag, const std::uint64_t bytes, const std::string& prefix,
                       const std::function<void(std::string&)>& more) {
  // mkstemp replaces the trailing XXXXXX of the name in place, so it needs the writable buffer of
  // `path`, and `path` then holds the real file name that is returned.
  std::string path = std::string("/tmp/orvik-bench-") + tag + "-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  std::string piece = prefix;
  std::uint64_t written = 0;
  while (written < bytes) {
    while (piece.size() < (1u << 20) && written + piece.size() < bytes) more(piece);
    // Trims the last piece so the file is exactly `bytes` long. For example, 100 bytes left and a
    // piece of 130 gives 100, which may cut the final token or line in the middle.
    if (written + piece.size() > bytes) piece.resize(bytes - written);
    if (::write(fd, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) {
      throw std::runtime_error("cannot write " + path);
    }
    written += piece.size();
    // Clearing drops the prefix too, so only the first piece, and therefore only the start of the
    // file, carries it.
    piece.clear();
  }
  ::close(fd);
  return path;
}

// One subprogram of a first-year program: nested subprograms, comments, strings with doubled
// quotes, based and decimal numbers, character literals, attributes, and all three line ends.
void realistic_piece(std::string& out, std::mt19937& rng) {
  // The counter is static, so subprogram names keep growing across every piece and program of the
  // run: Traiter_1, Traiter_2, and so on.
  static int counter = 0;
  const std::string n = std::to_string(++counter);
  // Six entries of nine are "\n", two are "\r\n" and one is "\r", so rng() % 9 picks LF in two
  // lines of three.
  const char* const ends[] = {"\n", "\n", "\n", "\n", "\n", "\n", "\r\n", "\r\n", "\r"};
  const auto nl = [&] { return std::string(ends[rng() % 9]); };
  out += "   -- Calcule la valeur " + n + " du tableau, en parcourant chaque case une fois." + nl();
  out += "   procedure Traiter_" + n + " (T : in out Tableau; Total : out Integer) is" + nl();
  out += "      Compteur : Natural := 0;  -- nombre de cases vues" + nl();
  out += "      Masque : constant Integer := 16#FF_F0#;" + nl();
  out += "      function Double (X : Integer) return Integer is" + nl();
  out += "      begin" + nl() + "         return 2 * X + 1_000;" + nl() + "      end Double;" + nl();
  out += "   begin" + nl() + "      Total := 0;" + nl();
  out += "      for I in T'First .. T'Last loop" + nl();
  out += "         if T (I) /= 0 and then T (I) mod 2 = 1 then" + nl();
  out += "            Total := Total + Double (T (I)) * 3;" + nl();
  out += "            Put_Line (\"Case \"\"impaire\"\" numero\" & Integer'Image (I));" + nl();
  out += "         elsif T (I) = Character'Pos ('x') then" + nl();
  out += "            Compteur := Compteur + 1; X := 3.14_159E+0;" + nl();
  out += "         end if;" + nl() + "      end loop;" + nl();
  out += "      Ada.Text_IO.Put (Item => Total, Width => 8);" + nl();
  out += "   end Traiter_" + n + ";" + nl() + nl();
}

void realistic_program(std::string& out, std::mt19937& rng) {
  out += "with Ada.Text_IO; use Ada.Text_IO;\nwith Ada.Integer_Text_IO;\r\n\nprocedure Mission1 is\n";
  for (int i = 0; i < 40; ++i) realistic_piece(out, rng);
  out += "   Total : Integer;\nbegin\n   Traiter_1 (T, Total);\nend Mission1;\n\n";
}

double seconds_since(const clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

int open_or_throw(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  return fd;
}

// Time to read `path` through the lexer's source in its chunks, and nothing else.
double read_floor(const std::string& path, std::uint64_t& bytes) {
  const int fd = open_or_throw(path);
  // The buffer is left uninitialised, so no time goes to zeroing it; the source overwrites what it
  // returns.
  const auto chunk = std::make_unique_for_overwrite<char[]>(analysis::k_default_chunk_size);
  const analysis::byte_source source = analysis::fd_source(fd);
  const auto start = clock_type::now();
  bytes = 0;
  // Reads until the source returns 0, taken as end of file; `bytes` ends as the file's full
  // length.
  for (std::size_t n; (n = source(chunk.get(), analysis::k_default_chunk_size)) != 0;) bytes += n;
  const double t = seconds_since(start);
  ::close(fd);
  return t;
}

// Time to lex `path` to its end.
double lex_time(const std::string& path, std::uint64_t& tokens, std::int64_t& lines) {
  const int fd = open_or_throw(path);
  // The clock starts before make_lexbuf, so the lexer's setup counts toward its time. In
  // read_floor the source is built before the clock starts.
  const auto start = clock_type::now();
  analysis::lexbuf buf = analysis::make_lexbuf(analysis::fd_source(fd));
  tokens = 0;
  std::uint64_t lexeme_bytes = 0;
  while (analysis::token(buf) != analysis::token_kind::End_of_file) {
    ++tokens;
    // Each token's lexeme is fetched and its size summed, so the retrieval is part of the timed
    // work and its result is used by the check below.
    lexeme_bytes += analysis::lexeme(buf).size();
  }
  const double t = seconds_since(start);
  // The line is read after End_of_file, so it is the position the lexer reached at the end of the
  // input.
  lines = buf.current_position.line;
  ::close(fd);
  if (lexeme_bytes == 0 && tokens != 0) std::puts("(no lexeme bytes?)");
  return t;
}

double peak_rss_mib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB. It is the peak of the whole
  // process so far, not of one call.
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A `prefix` written once at the file's start, then `more` repeated until the size is reached.
struct shape {
  const char* name;
  std::string prefix;
  std::function<void(std::string&)> more;
};

}  // namespace

int main(const int argc, char** const argv) {
  // The size is in MiB: `mb << 20` at the default 100 gives 104857600 bytes. A non-numeric
  // argument parses as 0 and yields an empty file.
  const std::uint64_t mb = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 100;
  const std::uint64_t small_mb = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 5;

  // A fixed seed makes the line-end choices the same on every run.
  std::mt19937 rng(42);
  const std::string path =
      write_file("realistic", mb << 20, "", [&rng](std::string& out) { realistic_program(out, rng); });
  std::uint64_t bytes = 0, tokens = 0;
  std::int64_t lines = 0;
  // Starting at 1e9 lets the first measurement win the first std::min.
  double floor = 1e9, lexing = 1e9;
  read_floor(path, bytes);  // brings the file into the page cache
  for (int round = 0; round < 3; ++round) {
    // Reading and lexing alternate within each round, and the best of three is kept for each, so
    // both see the same cache and machine state.
    floor = std::min(floor, read_floor(path, bytes));
    lexing = std::min(lexing, lex_time(path, tokens, lines));
  }
  ::unlink(path.c_str());
  // Throughput uses decimal MB, while sizes were generated in MiB, so the default 100 MiB prints
  // as 104.9 MB.
  const double mbytes = static_cast<double>(bytes) / 1e6;
  std::printf("realistic Ada source: %.1f MB, %llu tokens, %lld lines (best of 3 runs)\n", mbytes,
              static_cast<unsigned long long>(tokens), static_cast<long long>(lines));
  std::printf("  read floor (%zu KiB chunks): %8.3f s  %8.0f MB/s\n", analysis::k_default_chunk_size / 1024, floor,
              mbytes / floor);
  std::printf("  lexer:                       %8.3f s  %8.0f MB/s  %6.1f Mtokens/s\n", lexing, mbytes / lexing,
              static_cast<double>(tokens) / lexing / 1e6);
  std::printf("  lexer / floor: %.1f\n", lexing / floor);
  std::printf("  peak resident memory: %.1f MiB\n", peak_rss_mib());

  // Each shape is one line without a line end, or a token that falls back over its whole length.
  const shape shapes[] = {
      {"hyphens, no line end", "", [](std::string& out) { out.append(4096, '-'); }},
      {"comment starts, no line end", "",
       [](std::string& out) {
         for (int i = 0; i < 512; ++i) out += "x -- ";
       }},
      {"open quote, then comment starts", "\"",
       [](std::string& out) {
         for (int i = 0; i < 512; ++i) out += " --y";
       }},
      {"based literal without its closing #", "16#", [](std::string& out) { out.append(4096, 'F'); }},
      {"quotes, no line end", "", [](std::string& out) { out.append(4096, '"'); }},
      {"one dotted identifier", "",
       [](std::string& out) {
         for (int i = 0; i < 1024; ++i) out += "a_b.";
       }},
  };
  std::printf("adversarial inputs (best lexing time of 3 at %llu MB and %llu MB, ratio; about 10 when linear):\n",
              static_cast<unsigned long long>(small_mb), static_cast<unsigned long long>(10 * small_mb));
  for (const shape& s : shapes) {
    double times[2];
    for (int i = 0; i < 2; ++i) {
      // With the default 5 this is 5 MiB and then 50 MiB, a tenfold growth: a ratio near 10 means
      // linear time, near 100 quadratic.
      const std::uint64_t size = (i == 0 ? small_mb : 10 * small_mb) << 20;
      std::string adversarial_path = write_file("adversarial", size, s.prefix, s.more);
      times[i] = 1e9;
      // `tokens` and `lines` are overwritten on each call; only the time is kept here.
      for (int round = 0; round < 3; ++round) times[i] = std::min(times[i], lex_time(adversarial_path, tokens, lines));
      ::unlink(adversarial_path.c_str());
    }
    std::printf("  %-36s %8.3f s  %8.3f s  %6.1f\n", s.name, times[0], times[1], times[1] / times[0]);
  }
  // Each adversarial file is one line without an end, so the whole line is held at once, which can
  // raise the process peak above the realistic run.
  std::printf("peak resident memory after the adversarial inputs (they keep their one long line): %.1f MiB\n",
              peak_rss_mib());
  return 0;
}
