// Lexes arbitrary bytes in several chunk sizes and checks what must hold for every input: the
// chunk size changes nothing, every byte belongs to exactly one token or skipped match, positions
// follow the line ends, and, on short inputs, the tokens are those of the rule-by-rule reference.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/keywords.h"
#include "analysis/lexer.h"
#include "tests/lexer_reference.h"

namespace {

using analysis::lexed_token;
using analysis::token_kind;

// The file name put on every buffer; each token's position must carry it back, as check_invariants
// tests.
constexpr std::string_view k_file_name = "fuzz.adb";

// Names the broken rule and the index of the token where it was found, then aborts so that the
// fuzzer keeps the input as a crash.
[[noreturn]] void fail(const char* what, const std::size_t index) {
  std::fprintf(stderr, "lexer invariant broken at token %zu: %s\n", index, what);
  std::abort();
}

// Lexes the whole input at the given chunk size and keeps every token up to and including
// End_of_file, each with its kind, lexeme and start position.
std::vector<lexed_token> lex(const std::string_view input, const std::size_t chunk_size) {
  analysis::lexbuf buf = analysis::make_lexbuf(analysis::string_source(input), chunk_size);
  buf.current_position.file_name = k_file_name;
  std::vector<lexed_token> tokens;
  token_kind kind;
  do {
    kind = analysis::token(buf);
    // The lexeme and start position are read right after each call, before the next call moves the
    // buffer on.
    tokens.push_back({kind, std::string(analysis::lexeme(buf)), buf.start_position});
  } while (kind != token_kind::End_of_file);
  return tokens;
}

// Skips the blanks, line ends and comments of `gap`, counting line ends; false if something else is there.
bool skip_gap(const std::string_view gap, std::int64_t offset, std::int64_t& line, std::int64_t& line_start) {
  std::size_t i = 0;
  const auto line_end_at = [&](std::size_t j) -> std::size_t {  // length of a line end at j, or 0
    // A "\r\n" pair counts as one line end of two bytes; a lone '\r' or '\n' is one of one byte.
    if (j < gap.size() && gap[j] == '\r') return j + 1 < gap.size() && gap[j + 1] == '\n' ? 2 : 1;
    return j < gap.size() && gap[j] == '\n' ? 1 : 0;
  };
  while (i < gap.size()) {
    const char c = gap[i];
    if (c == ' ' || c == '\t' || c == '\f') {
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < gap.size() && gap[i + 1] == '-') {
      i += 2;
      while (i < gap.size() && gap[i] != '\r' && gap[i] != '\n') ++i;
    }
    // Whatever follows a comment, and any byte that is no blank, is taken only as a line end;
    // anything else rejects the gap.
    const std::size_t n = line_end_at(i);
    if (n == 0) return false;
    i += n;
    ++line;
    // The offset is in the whole input, just after the line end: a gap " \r\n" starting at offset
    // 10 ends with i = 3, so line_start = 13.
    line_start = offset + static_cast<std::int64_t>(i);
  }
  return true;
}

bool kind_fits_lexeme(const lexed_token& t) {
  const std::string& s = t.lexeme;
  const auto first = [&s] { return static_cast<unsigned char>(s[0]); };
  switch (t.kind) {
    case token_kind::Keyword: return analysis::is_keyword(s);
    // Or-ing 0x20 folds an upper-case ASCII letter onto its lower case, so an identifier may start
    // with either.
    case token_kind::Ident: return ((first() | 0x20) >= 'a' && (first() | 0x20) <= 'z') && !analysis::is_keyword(s);
    case token_kind::Char_literal: return s.size() == 3 && s[0] == '\'' && s[2] == '\'';
    case token_kind::Colon: return s == ":";
    case token_kind::Left_paren: return s == "(";
    case token_kind::Comma: return s == ",";
    case token_kind::Semicolon: return s == ";";
    case token_kind::Number: return first() >= '0' && first() <= '9';
    case token_kind::String_literal: return s.size() >= 2 && s.front() == '"' && s.back() == '"';
    case token_kind::Other: return s.size() == 1;
    case token_kind::End_of_file: return s.empty();
  }
  // Reached only for a kind outside the listed ones.
  return false;
}

// Walks the tokens in order, rebuilding the line count and line start from the line ends found in
// each gap, and checks every token against the input.
void check_invariants(const std::string_view input, const std::vector<lexed_token>& tokens) {
  std::int64_t line = 1;
  std::int64_t line_start = 0;
  std::int64_t end = 0;  // offset just after the previous token
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const lexed_token& t = tokens[i];
    const bool last = i + 1 == tokens.size();
    if ((t.kind == token_kind::End_of_file) != last) fail("End_of_file is not exactly the last token", i);
    if (t.start.file_name != k_file_name) fail("file name lost", i);
    // A start before the previous token's end means the two overlap.
    if (t.start.offset < end) fail("position went backwards or tokens overlap", i);
    if (t.start.offset > static_cast<std::int64_t>(input.size())) fail("position past the input", i);
    const std::string_view gap = input.substr(end, t.start.offset - end);
    if (!skip_gap(gap, end, line, line_start)) fail("bytes between tokens that no skipped rule takes", i);
    if (t.start.line != line || t.start.line_start != line_start) fail("line count disagrees with line ends", i);
    // Only End_of_file has an empty lexeme.
    if (t.lexeme.empty() != last) fail("empty lexeme before the end, or text at the end", i);
    if (input.substr(t.start.offset, t.lexeme.size()) != t.lexeme) fail("lexeme differs from the input", i);
    if (!kind_fits_lexeme(t)) fail("kind does not fit the lexeme", i);
    end = t.start.offset + static_cast<std::int64_t>(t.lexeme.size());
  }
  // The last token, End_of_file, is empty, so this checks that it sits at the very end of the
  // input.
  if (end != static_cast<std::int64_t>(input.size())) fail("input not consumed to its end", tokens.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, const std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The tokens at the default chunk size are the ones checked; every other chunk size must give
  // exactly these.
  const std::vector<lexed_token> tokens = lex(input, analysis::k_default_chunk_size);
  check_invariants(input, tokens);
  // The third size follows the input's length, from 2 to 62: an input of 100 bytes gives 41.
  for (const std::size_t chunk_size : {std::size_t{1}, std::size_t{7}, size % 61 + 2}) {
    if (lex(input, chunk_size) != tokens) fail("chunk size changed the tokens", chunk_size);
  }
  // The reference is slow (all ends of all rules at every position): short inputs only.
  if (size <= 128) {
    std::vector<lexed_token> expected = reference::lex(input);
    // The reference's positions get this buffer's file name, so that the comparison turns on
    // kinds, lexemes and positions.
    for (lexed_token& t : expected) t.start.file_name = k_file_name;
    if (expected != tokens) fail("tokens differ from the rule-by-rule reference", 0);
  }
  return 0;
}
