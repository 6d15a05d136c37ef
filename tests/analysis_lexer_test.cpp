/*
 * Tests the chunked lexer by rendering token streams as text and comparing them with expected
 * strings or with the reference lexer's output. Rendered tokens read Kind:line:column:lexeme, with
 * blanks and control bytes escaped. Every input is lexed at several chunk sizes, so a token split
 * across buffer refills must lex exactly like one read whole. Further tests cover source
 * positions, tokens spanning many chunks, how often and how much the buffer asks its source for,
 * and a descriptor source with its error path.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/lexer.h"
#include "tests/lexer_reference.h"

namespace analysis {
namespace {

// A chunk size of 1 refills between every pair of bytes, and 7 splits most longer tokens at
// varying offsets. The default size covers the usual path.
const std::size_t k_chunk_sizes[] = {1, 7, k_default_chunk_size};

// Lexes the whole input from an in-memory source and renders it, so each row compares one string.
std::string lexed(const std::string_view input, const std::size_t chunk_size) {
  return render(lex_all(string_source(input), chunk_size));
}

TEST(Lexer, TokensKindsAndPositions) {
  struct row {
    std::string input;
    std::string expected;
  };
  // Columns are 1-based byte counts, and End_of_file sits one past the last byte: "procedure
  // Mission1 is" is 21 bytes, so the end is at column 22. A dot or underscore stays in a word only
  // when a letter or digit follows. A based literal without its closing '#' falls back to its base
  // number. A string cut by a line end is re-lexed from its quote as Other. Two minus signs start
  // a comment only when a line end follows before the input ends. A vertical tab is not a blank.
  const row rows[] = {
      {"", "End_of_file:1:1:"},
      {"procedure Mission1 is", "Keyword:1:1:procedure Ident:1:11:Mission1 Keyword:1:20:is End_of_file:1:22:"},
      {"BEGIN Begin begin Interface overriding synchronized",
       "Keyword:1:1:BEGIN Keyword:1:7:Begin Keyword:1:13:begin Ident:1:19:Interface Ident:1:29:overriding "
       "Ident:1:40:synchronized End_of_file:1:52:"},
      {"end1 in_out IS", "Ident:1:1:end1 Ident:1:6:in_out Keyword:1:13:IS End_of_file:1:15:"},
      // Words.
      {"with Ada.Text_IO;", "Keyword:1:1:with Ident:1:6:Ada.Text_IO Semicolon:1:17:; End_of_file:1:18:"},
      {"P.all", "Ident:1:1:P.all End_of_file:1:6:"},
      {"end.loop", "Ident:1:1:end.loop End_of_file:1:9:"},
      {"a.", "Ident:1:1:a Other:1:2:. End_of_file:1:3:"},
      {"a_", "Ident:1:1:a Other:1:2:_ End_of_file:1:3:"},
      {"a__b", "Ident:1:1:a Other:1:2:_ Other:1:3:_ Ident:1:4:b End_of_file:1:5:"},
      {"a._b", "Ident:1:1:a Other:1:2:. Other:1:3:_ Ident:1:4:b End_of_file:1:5:"},
      {"_x", "Other:1:1:_ Ident:1:2:x End_of_file:1:3:"},
      {"x.1", "Ident:1:1:x.1 End_of_file:1:4:"},
      // Punctuation.
      {"X := 1;", "Ident:1:1:X Colon:1:3:: Other:1:4:= Number:1:6:1 Semicolon:1:7:; End_of_file:1:8:"},
      {"Put (X, Y);",
       "Ident:1:1:Put Left_paren:1:5:( Ident:1:6:X Comma:1:7:, Ident:1:9:Y Other:1:10:) Semicolon:1:11:; "
       "End_of_file:1:12:"},
      {"=>/=<**&|",
       "Other:1:1:= Other:1:2:> Other:1:3:/ Other:1:4:= Other:1:5:< Other:1:6:* Other:1:7:* "
       "Other:1:8:& Other:1:9:| End_of_file:1:10:"},
      // Numbers.
      {"1..10", "Number:1:1:1 Other:1:2:. Other:1:3:. Number:1:4:10 End_of_file:1:6:"},
      {"1.e5", "Number:1:1:1 Other:1:2:. Ident:1:3:e5 End_of_file:1:5:"},
      {"1.2.3", "Number:1:1:1.2 Other:1:4:. Number:1:5:3 End_of_file:1:6:"},
      {"16#FF# 16#F.F#E-1 2#1010#E+2 1_5.2_5E-3 1E5",
       "Number:1:1:16#FF# Number:1:8:16#F.F#E-1 Number:1:19:2#1010#E+2 Number:1:30:1_5.2_5E-3 Number:1:41:1E5 "
       "End_of_file:1:44:"},
      {"16#zZ#e2", "Number:1:1:16#zZ#e2 End_of_file:1:9:"},
      {"16#FF", "Number:1:1:16 Other:1:3:# Ident:1:4:FF End_of_file:1:6:"},
      {"16#FF;", "Number:1:1:16 Other:1:3:# Ident:1:4:FF Semicolon:1:6:; End_of_file:1:7:"},
      {"16#", "Number:1:1:16 Other:1:3:# End_of_file:1:4:"},
      {"16#F.", "Number:1:1:16 Other:1:3:# Ident:1:4:F Other:1:5:. End_of_file:1:6:"},
      {"16#F_#", "Number:1:1:16 Other:1:3:# Ident:1:4:F Other:1:5:_ Other:1:6:# End_of_file:1:7:"},
      {"16#FF#E", "Number:1:1:16#FF# Ident:1:7:E End_of_file:1:8:"},
      {"16#FF#E-", "Number:1:1:16#FF# Ident:1:7:E Other:1:8:- End_of_file:1:9:"},
      {"12_", "Number:1:1:12 Other:1:3:_ End_of_file:1:4:"},
      {"1__2", "Number:1:1:1 Other:1:2:_ Other:1:3:_ Number:1:4:2 End_of_file:1:5:"},
      {"1.", "Number:1:1:1 Other:1:2:. End_of_file:1:3:"},
      {"1E", "Number:1:1:1 Ident:1:2:E End_of_file:1:3:"},
      {"1E+", "Number:1:1:1 Ident:1:2:E Other:1:3:+ End_of_file:1:4:"},
      {"1E+_1", "Number:1:1:1 Ident:1:2:E Other:1:3:+ Other:1:4:_ Number:1:5:1 End_of_file:1:6:"},
      {"3rd", "Number:1:1:3 Ident:1:2:rd End_of_file:1:4:"},
      // Character literals.
      {"'a' ''' ' '", "Char_literal:1:1:'a' Char_literal:1:5:''' Char_literal:1:9:'\\x20' End_of_file:1:12:"},
      {"X'Length", "Ident:1:1:X Other:1:2:' Ident:1:3:Length End_of_file:1:9:"},
      {"'\n'x\ny", "Char_literal:1:1:'\\n' Ident:1:4:x Ident:2:1:y End_of_file:2:2:"},
      {"'a", "Other:1:1:' Ident:1:2:a End_of_file:1:3:"},
      {"''", "Other:1:1:' Other:1:2:' End_of_file:1:3:"},
      // Strings.
      {"\"He said \"\"hi\"\"\";",
       "String_literal:1:1:\"He\\x20said\\x20\"\"hi\"\"\" Semicolon:1:17:; End_of_file:1:18:"},
      {"\"\"", "String_literal:1:1:\"\" End_of_file:1:3:"},
      {"\"abc d\nX", "Other:1:1:\" Ident:1:2:abc Ident:1:6:d Ident:2:1:X End_of_file:2:2:"},
      {"\"ab", "Other:1:1:\" Ident:1:2:ab End_of_file:1:4:"},
      {"\"a\"\"b\n", "String_literal:1:1:\"a\" Other:1:4:\" Ident:1:5:b End_of_file:2:1:"},
      {"\"a\rb\" x", "String_literal:1:1:\"a\\rb\" Ident:1:7:x End_of_file:1:8:"},
      {"\"-- x\"", "String_literal:1:1:\"--\\x20x\" End_of_file:1:7:"},
      // Comments.
      {"-- c\nX", "Ident:2:1:X End_of_file:2:2:"},
      {"-- c\rX", "Ident:2:1:X End_of_file:2:2:"},
      {"-- c\r\nX", "Ident:2:1:X End_of_file:2:2:"},
      {"--\r\n\r\nX", "Ident:3:1:X End_of_file:3:2:"},
      {"a -- c\r\n  b", "Ident:1:1:a Ident:2:3:b End_of_file:2:4:"},
      {"x -- tail", "Ident:1:1:x Other:1:3:- Other:1:4:- Ident:1:6:tail End_of_file:1:10:"},
      {"----", "Other:1:1:- Other:1:2:- Other:1:3:- Other:1:4:- End_of_file:1:5:"},
      {"-- c\n--x", "Other:2:1:- Other:2:2:- Ident:2:3:x End_of_file:2:4:"},
      {"a-b", "Ident:1:1:a Other:1:2:- Ident:1:3:b End_of_file:1:4:"},
      // Line ends and blanks.
      {"a\r\nb\rc\nd", "Ident:1:1:a Ident:2:1:b Ident:3:1:c Ident:4:1:d End_of_file:4:2:"},
      {"\n\r\r\n\r", "End_of_file:5:1:"},
      {" \t\f\vx", "Other:1:4:\\x0B Ident:1:5:x End_of_file:1:6:"},
      // Bytes outside ASCII letters.
      {"M\xC3\xA9mo", "Ident:1:1:M Other:1:2:\\xC3 Other:1:3:\\xA9 Ident:1:4:mo End_of_file:1:6:"},
      {std::string("\0\xFF\\", 3), "Other:1:1:\\x00 Other:1:2:\\xFF Other:1:3:\\\\ End_of_file:1:4:"},
  };
  // Every row runs at every chunk size; the trace shows the input with invisible bytes escaped.
  for (const row& r : rows) {
    for (const std::size_t chunk_size : k_chunk_sizes) {
      SCOPED_TRACE(visible_bytes(r.input) + " in chunks of " + std::to_string(chunk_size));
      EXPECT_EQ(lexed(r.input, chunk_size), r.expected);
    }
  }
}

TEST(Lexer, PositionsCarryTheFileNameAndLineStart) {
  // The six-byte input "a\r\n  b" in seven-byte chunks.
  lexbuf buf = make_lexbuf(string_source("a\r\n  b"), 7);
  // The file name is set on the current position before the first token, so start positions must
  // copy it from there.
  buf.current_position.file_name = "prog.adb";
  std::vector<source_position> starts;
  while (token(buf) != token_kind::End_of_file) starts.push_back(buf.start_position);
  starts.push_back(buf.start_position);
  // Fields are file, line, offset of the line's start, and byte offset. "b" follows "a\r\n" and
  // two blanks, so its offset is 5 and its line starts at 3, which is column 5 - 3 + 1 = 3. The
  // end is at offset 6.
  const std::vector<source_position> expected = {{"prog.adb", 1, 0, 0}, {"prog.adb", 2, 3, 5}, {"prog.adb", 2, 3, 6}};
  EXPECT_EQ(starts, expected);
  // At the end, the current position equals the end token's start: nothing is left unread.
  EXPECT_EQ(buf.current_position, expected.back());
  EXPECT_EQ(lexeme(buf), "");
  // The end stays the end.
  EXPECT_EQ(token(buf), token_kind::End_of_file);
  // Asking again neither moves the start nor reads any further.
  EXPECT_EQ(buf.start_position, expected.back());
}

// Inputs from fragments that start, extend or break every rule, so that random
// concatenations hit the rules' boundaries far more often than random bytes would.
std::string random_input(std::mt19937& rng, const std::size_t fragments) {
  // Pieces include openers without their closers (a lone quote, "16#", "E-"), each line end form,
  // blanks including the vertical tab, a NUL, non-ASCII bytes, and keywords in both cases.
  static const std::vector<std::string> pieces = {
      "a",        "Z",    "e",     "E",   "x1",   "_",    ".",  "0",   "9",    "#",
      "+",        "-",    "--",    "'",   "\"",   "\"\"", "\n", "\r",  "\r\n", " ",
      "\t",       "\f",   "\v",    ":",   "(",    ",",    ";",  ")",   "=",    std::string(1, '\0'),
      "\xC3\xA9", "\xFF", "begin", "END", "with", "16#",  "F",  "1_0", "E-",   ".5"};
  std::string input;
  // Each fragment is picked by rng() modulo the piece count, so a fixed seed builds the same
  // inputs on every run.
  for (std::size_t i = 0; i < fragments; ++i) input += pieces[rng() % pieces.size()];
  return input;
}

TEST(Lexer, AgreesWithTheRulesOnRandomInputs) {
  // A fixed seed, so any failing input reproduces on the next run.
  std::mt19937 rng(20240611);
  for (int i = 0; i < 2000; ++i) {
    // From 0 to 39 fragments, so the empty input can occur as well.
    const std::string input = random_input(rng, rng() % 40);
    // The reference lexer reads the whole string at once, which gives the expected tokens with no
    // chunking involved.
    const std::string expected = render(reference::lex(input));
    for (const std::size_t chunk_size : k_chunk_sizes) {
      SCOPED_TRACE(visible_bytes(input) + " in chunks of " + std::to_string(chunk_size));
      // ASSERT stops at the first disagreement instead of reporting up to six thousand failures
      // from one fault.
      ASSERT_EQ(lexed(input, chunk_size), expected);
    }
  }
}

// Runs of letters, digits and blanks are measured several bytes at a time: runs of every length
// around those steps, with joining signs and other blanks at every place, lex as the rules say.
TEST(Lexer, RunsOfEveryLengthAgreeWithTheRules) {
  std::vector<std::string> inputs;
  // Lengths 1 to 20 give runs shorter than, equal to and longer than each multi-byte step the
  // lexer takes.
  for (std::size_t n = 1; n <= 20; ++n) {
    const std::string letters(n, 'k');
    const std::string digits(n, '7');
    inputs.push_back(letters + ";");
    inputs.push_back(digits + ";");
    inputs.push_back(std::string(n, ' ') + "x" + std::string(n, ' '));
    inputs.push_back("x\n" + std::string(n, ' ') + "y");
    for (std::size_t at = 1; at < n; ++at) {
      // Each join is placed at every split point of a run, covering joins that continue the token
      // and joins that end it.
      for (const char* join : {"_", ".", "__", "._", "\xC3"}) {
        inputs.push_back(letters.substr(0, at) + join + letters.substr(at) + " ");
        // Digit runs end in '#', so each also probes the fallback of a based literal that never
        // closes.
        inputs.push_back(digits.substr(0, at) + join + digits.substr(at) + "#");
      }
      for (const char* blank : {"\t", "\f", "\v", "\n"})
        inputs.push_back(std::string(at, ' ') + blank + std::string(n - at, ' ') + "z");
      // A letter run whose tail after an underscore is digits, covering a word that changes
      // character class mid-run.
      inputs.push_back(letters.substr(0, at) + "_" + digits.substr(at));
    }
  }
  for (const std::string& input : inputs) {
    const std::string expected = render(reference::lex(input));
    for (const std::size_t chunk_size : k_chunk_sizes) {
      SCOPED_TRACE(visible_bytes(input) + " in chunks of " + std::to_string(chunk_size));
      ASSERT_EQ(lexed(input, chunk_size), expected);
    }
  }
}

// A program that uses every kind of token, with mixed line ends.
std::string sample_program(const int subprograms) {
  // The first line ends in CR LF and the second in LF, so positions are checked across mixed line
  // ends.
  std::string text = "with Ada.Text_IO; use Ada.Text_IO;\r\nprocedure Mission1 is\n";
  for (int i = 0; i < subprograms; ++i) {
    const std::string n = std::to_string(i);
    text += "   -- Subprogram " + n + ", with a comment\r\n   procedure P" + n + " (X : in out Integer) is\n";
    // This line ends in a lone CR. The character literal ''' and the doubled quotes inside the
    // string test literals that contain their own delimiter.
    text += "      C : constant Character := '''; S : String := \"a \"\"quoted\"\" text\";\r";
    text += "   begin\n      X := X + 16#FF_F# * 2#1.1#E+3 - 1_000.5E-2; Put_Line (S & C'Img);\n   end P" + n + ";\n";
  }
  // The final comment has no line end, so under the rules above it lexes as minus signs and
  // identifiers.
  return text + "begin\n   null;\nend Mission1;\n-- last line without its line end";
}

TEST(Lexer, SameTokensForEveryChunkSize) {
  // Long runs of one kind: ten thousand minus signs; an unterminated string that falls back at its
  // line end; a based literal missing its closing '#'; and a long comment before a long identifier
  // and a run of quotes.
  const std::string inputs[] = {
      sample_program(40),
      std::string(10000, '-'),
      "\"" + std::string(5000, 'x') + "\n" + std::string(3000, ' ') + "16#" + std::string(4000, 'F'),
      "-- " + std::string(20000, 'c') + "\r\n" + std::string(20000, 'a') + " \"" + std::string(9000, '"'),
  };
  for (const std::string& input : inputs) {
    SCOPED_TRACE(visible_bytes(input.substr(0, 60)));
    // The default chunk size gives the baseline; every size below must produce an equal token
    // vector.
    const std::vector<lexed_token> by_default = lex_all(string_source(input));
    for (const std::size_t chunk_size : {1, 2, 3, 7, 64, 4096}) {
      SCOPED_TRACE(chunk_size);
      EXPECT_TRUE(lex_all(string_source(input), chunk_size) == by_default);
    }
  }
}

TEST(Lexer, LongTokensSpanManyChunks) {
  struct row {
    std::string input;
    std::string expected;
  };
  // At a chunk size of 7, each 100,000-byte token spans over 14,000 refills, so the buffer must
  // keep a token's start across them.
  const std::string name(100000, 'n');
  const std::string digits(100000, '7');
  // The name fills columns 1 to 100000, so the semicolon is at 100001. The string case adds two
  // quotes, which puts x at 100003.
  const row rows[] = {
      {name + ";", "Ident:1:1:" + name + " Semicolon:1:100001:; End_of_file:1:100002:"},
      {"\"" + name + "\"x", "String_literal:1:1:\"" + name + "\" Ident:1:100003:x End_of_file:1:100004:"},
      {"--" + name + "\r\nx", "Ident:2:1:x End_of_file:2:2:"},
      // The based literal falls back over 100,000 bytes to its base.
      {"16#" + name + ";",
       "Number:1:1:16 Other:1:3:# Ident:1:4:" + name + " Semicolon:1:100004:; End_of_file:1:100005:"},
      {"\"" + name + "\n", "Other:1:1:\" Ident:1:2:" + name + " End_of_file:2:1:"},
      {"x--" + name, "Ident:1:1:x Other:1:2:- Other:1:3:- Ident:1:4:" + name + " End_of_file:1:100004:"},
      {digits + "#", "Number:1:1:" + digits + " Other:1:100001:# End_of_file:1:100002:"},
  };
  for (const row& r : rows) {
    // The braces give the initializer list a single element type.
    for (const std::size_t chunk_size : {std::size_t{7}, k_default_chunk_size}) {
      SCOPED_TRACE(visible_bytes(r.input.substr(0, 12)) + " in chunks of " + std::to_string(chunk_size));
      EXPECT_EQ(lexed(r.input, chunk_size), r.expected);
    }
  }
}

// A source that counts what it is asked for, to see how the buffer reads.
struct counting_source {
  std::string text;
  // Offset of the next byte to hand out.
  std::size_t at = 0;
  // Requests made after all text was given. Exactly one is expected: the read that returns 0 to
  // signal the end.
  std::size_t calls_after_end = 0;
  // The largest capacity asked for, showing whether the buffer ever requests more than one chunk
  // at once.
  std::size_t largest_request = 0;
};

TEST(Lexer, ReadsEachByteOnceInChunksAndMemoryFollowsTheLongestLine) {
  std::string text;
  // 50,000 lines of 27 bytes, 1,350,000 bytes in all. Each line yields ten tokens (X : = Y ( I ) +
  // 1 ;), and its comment, ended by a line end, yields none.
  for (int i = 0; i < 50000; ++i) text += "   X := Y (I) + 1; -- step\n";
  counting_source counts{text};
  lexbuf buf = make_lexbuf(
      [&counts](char* buffer, std::size_t capacity) {
        if (counts.at == counts.text.size()) ++counts.calls_after_end;
        counts.largest_request = std::max(counts.largest_request, capacity);
        const std::size_t n = std::min<std::size_t>(capacity, counts.text.size() - counts.at);
        std::copy_n(counts.text.data() + counts.at, n, buffer);
        counts.at += n;
        return n;
      },
      4096);
  std::int64_t tokens = 0;
  while (token(buf) != token_kind::End_of_file) ++tokens;
  EXPECT_EQ(tokens, 50000 * 10);
  // The final offset equals the text length, so every byte was consumed and none was counted
  // twice.
  EXPECT_EQ(buf.current_position.offset, static_cast<std::int64_t>(text.size()));
  EXPECT_EQ(counts.calls_after_end, 1u);
  // Requests never exceed the chunk size passed to `make_lexbuf`.
  EXPECT_EQ(counts.largest_request, 4096u);
  // 1.3 MB of short lines: the buffer stays at a few chunks.
  EXPECT_LE(buf.capacity, 4u * 4096u);
}

TEST(Lexer, FileDescriptorSource) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string text = "procedure P is begin null; end P;\n";
  // 35 bytes fit in a pipe's buffer, so the write completes before anything reads.
  ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fds[1]);
  // The write end is already closed, so the reader sees end of file after the text; a chunk size
  // of 5 forces several reads.
  EXPECT_EQ(render(lex_all(fd_source(fds[0]), 5)), render(lex_all(string_source(text))));
  ::close(fds[0]);

  // A read error surfaces as an exception from `token`, which the scan treats as the end.
  lexbuf buf = make_lexbuf(fd_source(-1));
  // Descriptor -1 is never open, so the first read fails.
  EXPECT_THROW(token(buf), std::system_error);
}

}  // namespace
}  // namespace analysis
