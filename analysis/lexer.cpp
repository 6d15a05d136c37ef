// The Ada lexer: one switch on the first byte of each match, then greedy extension.
//
// Rules, in priority order. The longest match wins; between matches of equal length the earlier
// rule wins; a rule that would need more input to complete gives way to the last complete match.
//   1. line end     \r\n | \r | \n                 new_line, then go on
//   2. blank        [ \t\f]                        go on
//   3. ":" Colon    4. "(" Left_paren    5. "," Comma    6. ";" Semicolon
//   7. word         [A-Za-z]([_.]?[A-Za-z0-9])*    Keyword if reserved (any case), else Ident
//   8. char         ' any byte '                   Char_literal (a line end inside is not counted)
//   9. decimal      D(\.D)?([Ee][+-]?D)?           Number, with D = [0-9](_?[0-9])*
//  10. based        D#X(\.X)?#([Ee][+-]?D)?        Number, with X = [0-9A-Za-z](_?[0-9A-Za-z])*
//  11. comment      --[^\r\n]*(\r\n|\r|\n)         new_line, then go on
//  12. end of input                                End_of_file
//  13. string       "([^"\n]|"")*"                 String_literal (a CR inside is not counted)
//  14. any byte                                    Other
// Only the first byte decides which rules can apply, and where two rules share a first byte the
// longer one extends the shorter (8, 11, 13 over 14; 10 over 9), so each case below computes the
// longest match directly.

#include <array>
#include <cstdint>

#include "analysis/keywords.h"
#include "analysis/lexer.h"

namespace analysis {

namespace {

enum class byte_class : std::uint8_t {
  other,
  line_feed,
  carriage_return,
  blank,
  colon,
  left_paren,
  comma,
  semicolon,
  letter,
  digit,
  quote,
  double_quote,
  hyphen,
};

// Properties of bytes for greedy extension.
constexpr std::uint8_t k_digit = 1;
constexpr std::uint8_t k_alnum = 2;
constexpr std::uint8_t k_blank = 4;
constexpr std::uint8_t k_in_comment = 8;  // anything but CR and LF
constexpr std::uint8_t k_in_string = 16;  // anything but '"' and LF

constexpr std::array<byte_class, 256> k_class = [] {
  std::array<byte_class, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = byte_class::letter;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = byte_class::letter;
  for (int c = '0'; c <= '9'; ++c) t[c] = byte_class::digit;
  t['\n'] = byte_class::line_feed;
  t['\r'] = byte_class::carriage_return;
  t[' '] = t['\t'] = t['\f'] = byte_class::blank;  // not the vertical tab
  t[':'] = byte_class::colon;
  t['('] = byte_class::left_paren;
  t[','] = byte_class::comma;
  t[';'] = byte_class::semicolon;
  t['\''] = byte_class::quote;
  t['"'] = byte_class::double_quote;
  t['-'] = byte_class::hyphen;
  return t;
}();

constexpr std::array<std::uint8_t, 256> k_flags = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (k_class[c] == byte_class::digit) t[c] |= k_digit | k_alnum;
    if (k_class[c] == byte_class::letter) t[c] |= k_alnum;
    if (k_class[c] == byte_class::blank) t[c] |= k_blank;
    if (c != '\r' && c != '\n') t[c] |= k_in_comment;
    if (c != '"' && c != '\n') t[c] |= k_in_string;
  }
  return t;
}();

// Whether `c`, a byte or -1 for the end of input, has one of the properties `mask`.
bool has(const int c, const std::uint8_t mask) { return c >= 0 && (k_flags[c] & mask) != 0; }

// Reads the bytes of the current match by their index from its start, refilling the buffer on
// demand. Indices stay valid across refills, which may move the bytes.
class cursor {
 public:
  explicit cursor(lexbuf& buf) : buf_(buf) { reload(); }

  // Byte `k` of the match onward, or -1 when the input ends before it.
  int at(const std::size_t k) { return k < avail_ ? s_[k] : at_slow(k); }

  // The first index from `k` on whose byte lacks `mask`, or the end of input.
  std::size_t skip_while(std::size_t k, const std::uint8_t mask) {
    for (;;) {
      while (k < avail_ && (k_flags[s_[k]] & mask) != 0) ++k;
      if (k < avail_ || !more()) return k;
    }
  }

  // The end of M(_?M)* from index `k`, whose byte has property M = `mask`.
  std::size_t run(std::size_t k, const std::uint8_t mask) {
    k = skip_while(k + 1, mask);
    while (at(k) == '_' && has(at(k + 1), mask)) k = skip_while(k + 2, mask);
    return k;
  }

  // Bytes available without reading from index 0 of the match.
  std::size_t available() const { return avail_; }
  int byte(const std::size_t k) const { return s_[k]; }

 private:
  int at_slow(const std::size_t k) {
    while (k >= avail_) {
      if (!more()) return -1;
    }
    return s_[k];
  }
  bool more() {
    // Even a refill that finds the end may have moved the bytes to make room.
    const bool read = refill(buf_);
    reload();
    return read;
  }
  void reload() {
    s_ = reinterpret_cast<const unsigned char*>(buf_.data.get()) + buf_.token_begin;
    avail_ = buf_.limit - buf_.token_begin;
  }

  lexbuf& buf_;
  const unsigned char* s_ = nullptr;
  std::size_t avail_ = 0;
};

// Rule 7 from index 0.
std::size_t word(cursor& in) {
  std::size_t k = in.skip_while(1, k_alnum);
  for (int c = in.at(k); (c == '_' || c == '.') && has(in.at(k + 1), k_alnum); c = in.at(k)) {
    k = in.skip_while(k + 2, k_alnum);
  }
  return k;
}

// The end of an optional exponent [Ee][+-]?D starting at index `k`.
std::size_t exponent(cursor& in, const std::size_t k) {
  if (const int e = in.at(k); e != 'E' && e != 'e') return k;
  std::size_t j = k + 1;
  if (const int sign = in.at(j); sign == '+' || sign == '-') ++j;
  return has(in.at(j), k_digit) ? in.run(j, k_digit) : k;
}

// The end of the rest of a based literal X(\.X)?#(exponent)? after the '#' at `k`, or 0 when
// there is none: the closing sign may be arbitrarily far, so the literal falls back to its base.
std::size_t based_rest(cursor& in, std::size_t k) {
  if (!has(in.at(k + 1), k_alnum)) return 0;
  k = in.run(k + 1, k_alnum);
  if (in.at(k) == '.' && has(in.at(k + 1), k_alnum)) k = in.run(k + 1, k_alnum);
  if (in.at(k) != '#') return 0;
  return exponent(in, k + 1);
}

// Rules 9 and 10 from index 0.
std::size_t number(cursor& in) {
  std::size_t k = in.run(0, k_digit);
  if (in.at(k) == '#') {
    const std::size_t based = based_rest(in, k);
    return based != 0 ? based : k;
  }
  if (in.at(k) == '.' && has(in.at(k + 1), k_digit)) k = in.run(k + 1, k_digit);
  return exponent(in, k);
}

// Rule 13 from index 0; 0 when no closing quote comes before the line feed or the end of input.
// A doubled quote both ends a complete string and continues it, so the last complete end is kept.
std::size_t string_literal(cursor& in) {
  std::size_t k = 1;
  std::size_t complete = 0;
  for (;;) {
    k = in.skip_while(k, k_in_string);
    if (in.at(k) != '"') return complete;
    complete = ++k;
    if (in.at(k) != '"') return complete;
    ++k;
  }
}

}  // namespace

token_kind token(lexbuf& buf) {
  for (;;) {
    buf.token_begin = buf.token_end;
    buf.start_position = buf.current_position;
    cursor in(buf);
    const int first = in.at(0);
    if (first < 0) return token_kind::End_of_file;

    std::size_t length = 1;
    token_kind kind = token_kind::Other;
    bool skipped = false;
    bool line_end = false;
    switch (k_class[first]) {
      case byte_class::line_feed:
      case byte_class::carriage_return: {
        if (first == '\r' && in.at(1) == '\n') length = 2;
        buf.current_position.offset += static_cast<std::int64_t>(length);
        new_line(buf);
        // The next line's indentation, as far as it is already read, is skipped with the line end.
        std::size_t k = length;
        while (k < in.available() && (k_flags[in.byte(k)] & k_blank) != 0) ++k;
        buf.current_position.offset += static_cast<std::int64_t>(k - length);
        buf.token_end = buf.token_begin + k;
        continue;
      }
      case byte_class::blank:
        // Consecutive blanks are consecutive skipped matches; take those already read at once.
        while (length < in.available() && (k_flags[in.byte(length)] & k_blank) != 0) ++length;
        skipped = true;
        break;
      case byte_class::colon: kind = token_kind::Colon; break;
      case byte_class::left_paren: kind = token_kind::Left_paren; break;
      case byte_class::comma: kind = token_kind::Comma; break;
      case byte_class::semicolon: kind = token_kind::Semicolon; break;
      case byte_class::letter:
        length = word(in);
        kind = is_keyword({buf.data.get() + buf.token_begin, length}) ? token_kind::Keyword : token_kind::Ident;
        break;
      case byte_class::digit:
        length = number(in);
        kind = token_kind::Number;
        break;
      case byte_class::quote:
        if (in.at(2) == '\'') {
          length = 3;
          kind = token_kind::Char_literal;
        }
        break;
      case byte_class::double_quote:
        if (const std::size_t n = string_literal(in); n != 0) {
          length = n;
          kind = token_kind::String_literal;
        }
        break;
      case byte_class::hyphen: {
        if (in.at(1) != '-') break;
        // A comment must end with a line end; on a last line without one, every "--" would scan
        // to the end of input again, so the first such scan is remembered.
        const std::int64_t body = buf.current_position.offset + 2;
        if (body >= buf.no_line_end_from) break;
        const std::size_t k = in.skip_while(2, k_in_comment);
        const int end = in.at(k);
        if (end < 0) {
          buf.no_line_end_from = body;
          break;
        }
        length = k + 1 + (end == '\r' && in.at(k + 1) == '\n' ? 1 : 0);
        skipped = line_end = true;
        break;
      }
      case byte_class::other: break;
    }
    buf.token_end = buf.token_begin + length;
    buf.current_position.offset += static_cast<std::int64_t>(length);
    if (line_end) new_line(buf);
    if (!skipped) return kind;
  }
}

}  // namespace analysis
