#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/token.h"

namespace analysis {

// Reads up to `capacity` bytes into `buffer`; returns how many, 0 at the end of input; throws on a read error.
using byte_source = std::function<std::size_t(char* buffer, std::size_t capacity)>;

// Bytes read from open file descriptor `fd`, retrying interrupted reads; throws std::system_error on error.
byte_source fd_source(int fd);

// Bytes of `text`, which must outlive the source.
byte_source string_source(std::string_view text);

// Bytes asked of the source per read.
inline constexpr std::size_t k_default_chunk_size = 64 * 1024;

// Bytes kept after the input in a lexing buffer, all line feeds: the lexer reads a few bytes past
// the end of what it scans, and the line feed just after the input ends every run of bytes.
inline constexpr std::size_t k_lexbuf_padding = 16;

// The input state of one scan: a window of the source's bytes that holds at least the current match
// and is refilled chunk by chunk, so memory follows the longest match, not the size of the input.
struct lexbuf {
  source_position start_position;    // first byte of the last match
  source_position current_position;  // just after the last match

  byte_source source;
  std::unique_ptr<char[]> data;  // `capacity` bytes, then k_lexbuf_padding more
  std::size_t capacity = 0;
  std::size_t chunk_size = k_default_chunk_size;
  std::size_t limit = 0;        // bytes of `data` holding input
  std::size_t token_begin = 0;  // index in `data` of the last match's first byte
  std::size_t token_end = 0;    // index in `data` just after the last match
  bool at_end = false;          // the source has reported the end of input
  // Offset from which the input holds no CR or LF up to its end, once a scan has seen that;
  // comments starting there cannot be complete, so they need not be scanned again.
  std::int64_t no_line_end_from = INT64_MAX;
};

// A buffer over `source` at line 1, offset 0, reading `chunk_size` bytes at a time (at least 1).
lexbuf make_lexbuf(byte_source source, std::size_t chunk_size = k_default_chunk_size);

// Reads the next token of `buf`, skipping blanks, line ends and comments, and returns its kind.
token_kind token(lexbuf& buf);

// The bytes of the last match of `buf`; valid until the next call of `token`.
inline std::string_view lexeme(const lexbuf& buf) {
  return {buf.data.get() + buf.token_begin, buf.token_end - buf.token_begin};
}

// Moves `buf`'s current position to the start of the next line.
inline void new_line(lexbuf& buf) {
  ++buf.current_position.line;
  buf.current_position.line_start = buf.current_position.offset;
}

// Reads one more chunk into `buf`, keeping the bytes from the last match's start; false at the end of input.
bool refill(lexbuf& buf);

// A token with its own copy of its lexeme, for tools and tests.
struct lexed_token {
  token_kind kind;
  std::string lexeme;
  source_position start;
  bool operator==(const lexed_token&) const = default;
};

// Every token of `source` up to and including End_of_file.
std::vector<lexed_token> lex_all(byte_source source, std::size_t chunk_size = k_default_chunk_size);

// `bytes` with every byte outside the printable ASCII range, the blank and the backslash written
// as an escape (\n, \r, \t, \f, \\, \xHH), so that the result holds no blank and no control byte.
std::string visible_bytes(std::string_view bytes);

// `tokens` as one line: "Kind:line:column:lexeme" per token, separated by blanks, lexemes made visible.
std::string render(const std::vector<lexed_token>& tokens);

}  // namespace analysis
