/*
 * Tests how compiler output is scanned for error lines. read_error_line judges one line on its own
 * and splits an accepted line into file, line, column and message. A compiler_error_reader is fed
 * by read_errors in pieces of any size and closed by end_errors; it then holds the count of error
 * lines, and first_error gives the first one's parts. Helpers turn each result into one string, so
 * each case is checked with a single comparison.
 */
#include "driver/compiler_errors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using driver::compiler_error_reader;
using namespace std::string_literals;

// "file|line|column|message" of a line read as an error line, or "-" for a line that is none.
std::string read_as(std::string_view text) {
  driver::error_line error;
  if (!driver::read_error_line(text, error)) return "-";
  // For example "q.adb:4:09: error: missing \";\"" gives "q.adb|4|09|missing \";\"", which shows
  // exactly where each split fell.
  return std::string(error.file) + "|" + std::string(error.line) + "|" + std::string(error.column) + "|" +
         std::string(error.message);
}

// Lines marked "error:" are accepted, and so is the older form with no marker word. The file ends
// at the first colon that is followed by a valid "line:column: ", so "a:b.adb:7:3" keeps
// "a:b.adb", and a position quoted inside the message stays in the message. Line and column are
// kept as text, so "09" stays "09". Ten digits are accepted and eleven are not. Warnings, info and
// style notes are refused, as are lines from gnatmake, gcc or the shell.
TEST(ReadErrorLine, GnatsFormsAndWhatIsNoError) {
  const struct {
    // The last case uses the s literal so that its NUL byte stays inside the std::string instead
    // of ending it.
    std::string label, line, expected;
  } cases[] = {
      {"an error", "mission1.adb:5:29: error: \"Y\" is undefined", "mission1.adb|5|29|\"Y\" is undefined"},
      {"a column as GNAT pads it", "q.adb:4:09: error: missing \";\"", "q.adb|4|09|missing \";\""},
      {"the older form without the word", "p.adb:2:15: missing \";\"", "p.adb|2|15|missing \";\""},
      {"the older form's continuation", "p.adb:2:15: possible misspelling of \"Put\"",
       "p.adb|2|15|possible misspelling of \"Put\""},
      {"another unit of the program", "outils.ads:12:4: error: x", "outils.ads|12|4|x"},
      {"a path with directories and blanks", "/home/a/td 3/p.adb:1:1: error: y", "/home/a/td 3/p.adb|1|1|y"},
      {"an empty message", "p.adb:1:1: error: ", "p.adb|1|1|"},
      {"a message that quotes another position", "p.adb:7:3: error: \"X\" declared at q.ads:3:4",
       "p.adb|7|3|\"X\" declared at q.ads:3:4"},
      {"a colon in the file name: the first position after it", "a:b.adb:7:3: error: z", "a:b.adb|7|3|z"},
      {"ten digits", "p.adb:1234567890:1234567890: error: far", "p.adb|1234567890|1234567890|far"},
      {"a warning", "p.adb:3:4: warning: variable \"X\" is never read", "-"},
      {"an info", "p.adb:3:4: info: in inlined body", "-"},
      {"a low warning", "p.adb:3:4: low warning: x", "-"},
      {"a style note", "p.adb:3:4: style: bad casing", "-"},
      {"an older style note", "p.adb:3:4: (style) bad indentation", "-"},
      {"gnatmake's own verdict", "gnatmake: \"p.adb\" compilation error", "-"},
      {"the compile command gnatmake shows", "x86_64-linux-gnu-gcc-12 -c p.adb", "-"},
      {"the shell's message", "sh: 1: /srv/x/no_unison_gtkadaconfig: not found", "-"},
      {"no file before the position", ":5:29: error: x", "-"},
      {"no blank after the column", "p.adb:5:29:error: x", "-"},
      {"no column", "p.adb:5: error: x", "-"},
      {"a letter in the line", "p.adb:5a:2: error: x", "-"},
      {"eleven digits are no position", "p.adb:12345678901:1: error: x", "-"},
      {"a source excerpt", "    5 |    X := Y;", "-"},
      {"an empty line", "", "-"},
      {"binary bytes around a position", "\x01\xff:1:2: error: \x00\x7f"s, "\x01\xff|1|2|\x00\x7f"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(read_as(c.line), c.expected);
  }
}

// "count file:line:column message" of what the reader kept.
std::string kept(const compiler_error_reader& reader) {
  // When no error line was read, the parts come out empty, which renders as "0 :: ".
  const usage_log::compiler_error error = driver::first_error(reader);
  return std::to_string(reader.count) + " " + std::string(error.file) + ":" + std::string(error.line) + ":" +
         std::string(error.column) + " " + std::string(error.message);
}

// Of these six lines only three are error lines; the compile command, the warning and gnatmake's
// verdict are not.
const std::string k_gnat_output =
    "x86_64-linux-gnu-gcc-12 -c q.adb\n"
    "q.adb:3:4: warning: variable \"Z\" is never read\n"
    "q.adb:4:09: error: \"Y\" is undefined\n"
    "q.adb:5:09: error: expected type \"Standard.Integer\"\n"
    "q.adb:5:09: error: found a string type\n"
    "gnatmake: \"q.adb\" compilation error\n";

TEST(CompilerErrorReader, CountsTheErrorLinesAndKeepsTheFirstHoweverTheBytesCome) {
  // Pieces of 1, 2 and 7 bytes cut lines, positions included, at different points, while 4096
  // delivers the whole output at once. Every split must give the same result.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{4096}}) {
    SCOPED_TRACE(chunk);
    compiler_error_reader reader;
    for (std::size_t at = 0; at < k_gnat_output.size(); at += chunk)
      driver::read_errors(reader, std::string_view(k_gnat_output).substr(at, chunk));
    driver::end_errors(reader);
    EXPECT_EQ(kept(reader), "3 q.adb:4:09 \"Y\" is undefined");
  }
}

// A line's first 4,096 bytes are read. "p.adb:1:1: error: " is 18 bytes, so 4,078 'm's fill the
// rest and the 'x's after them are dropped, yet the next line is still counted. A position that
// starts after byte 4,096 is not seen.
TEST(CompilerErrorReader, LinesOfEveryShape) {
  const std::string long_tail(100000, 'x');
  const struct {
    std::string label, output, expected;
  } cases[] = {
      {"nothing", "", "0 :: "},
      {"only warnings", "p.adb:1:1: warning: w\np.adb:2:1: (style) s\n", "0 :: "},
      {"a last line without its line end", "gcc -c p.adb\np.adb:9:8: error: last", "1 p.adb:9:8 last"},
      {"a line end alone at the end", "p.adb:9:8: error: a\n\n", "1 p.adb:9:8 a"},
      {"a carriage return is part of the message", "p.adb:9:8: error: a\r\n", "1 p.adb:9:8 a\r"},
      {"a long line: its first 4,096 bytes are read",
       "p.adb:1:1: error: " + std::string(4096 - 18, 'm') + long_tail + "\nq.adb:2:2: error: second\n",
       "2 p.adb:1:1 " + std::string(4096 - 18, 'm')},
      {"a long line whose position comes after its first 4,096 bytes",
       std::string(4096, ' ') + "p.adb:1:1: error: late\nq.adb:2:2: error: second\n", "1 q.adb:2:2 second"},
      {"a long line does not hide the next one", long_tail + "\np.adb:3:3: error: next\n", "1 p.adb:3:3 next"},
      {"the first is kept, every later one counted", "a.adb:1:1: error: one\nb.adb:2:2: two\nc.adb:3:3: error: three\n",
       "3 a.adb:1:1 one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    compiler_error_reader reader;
    driver::read_errors(reader, c.output);
    driver::end_errors(reader);
    EXPECT_EQ(kept(reader), c.expected);
  }
}

TEST(CompilerErrorReader, TenThousandErrorLinesCountedTheFirstKept) {
  compiler_error_reader reader;
  std::string output;
  for (int i = 1; i <= 10000; ++i) output += "p.adb:" + std::to_string(i) + ":1: error: e" + std::to_string(i) + "\n";
  // In pieces that split lines anywhere, as a pipe may hand them over.
  for (std::size_t at = 0; at < output.size(); at += 4093)
    driver::read_errors(reader, std::string_view(output).substr(at, 4093));
  driver::end_errors(reader);
  EXPECT_EQ(kept(reader), "10000 p.adb:1:1 e1");
}

}  // namespace
