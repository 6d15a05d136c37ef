// The Ada lexer: the first byte of each match picks its rule, then greedy extension.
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
// longest match directly. `token` takes the most frequent matches (one-byte tokens, words,
// decimal integers, a blank or a line end and its indentation before them) in a few tests when
// the bytes read go on past them; `any_token` takes every rule and reads more input on demand.
// The classes are tested one by one, most frequent first: a multi-way jump on the byte's class
// would be mispredicted at almost every token.

#include <array>
#include <cstdint>
#include <cstring>

#include "analysis/keywords.h"
#include "analysis/lexer.h"
#include "analysis/word64.h"

namespace analysis {

namespace {

enum class byte_class : std::uint8_t {
  single,  // a token of its own: ":", "(", ",", ";" and every byte no other class takes
  line_feed,
  carriage_return,
  blank,
  letter,
  digit,
  quote,
  double_quote,
  hyphen,
};

// Properties of bytes for greedy extension.
constexpr std::uint16_t k_digit = 1;
constexpr std::uint16_t k_alnum = 2;
constexpr std::uint16_t k_blank = 4;
constexpr std::uint16_t k_in_comment = 8;  // anything but CR and LF
constexpr std::uint16_t k_in_string = 16;  // anything but '"' and LF
constexpr std::uint16_t k_letter = 32;
constexpr std::uint16_t k_single = 64;  // a one-byte token whatever follows: rules 3 to 6 and 14
constexpr std::uint16_t k_line_end = 128;
constexpr std::uint16_t k_joins = 256;           // "_" and ".", which join the parts of a word
constexpr std::uint16_t k_number_goes_on = 512;  // what may continue the digits of a number

constexpr std::array<byte_class, 256> k_class = [] {
  std::array<byte_class, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[c] = byte_class::letter;
  for (int c = 'a'; c <= 'z'; ++c) t[c] = byte_class::letter;
  for (int c = '0'; c <= '9'; ++c) t[c] = byte_class::digit;
  t['\n'] = byte_class::line_feed;
  t['\r'] = byte_class::carriage_return;
  t[' '] = t['\t'] = t['\f'] = byte_class::blank;  // not the vertical tab
  t['\''] = byte_class::quote;
  t['"'] = byte_class::double_quote;
  t['-'] = byte_class::hyphen;
  return t;
}();

// The kind of the one-byte token that each byte makes on its own (rules 3 to 6 and 14).
constexpr std::array<token_kind, 256> k_single_kind = [] {
  std::array<token_kind, 256> t{};
  t.fill(token_kind::Other);
  t[':'] = token_kind::Colon;
  t['('] = token_kind::Left_paren;
  t[','] = token_kind::Comma;
  t[';'] = token_kind::Semicolon;
  return t;
}();

constexpr std::array<std::uint16_t, 256> k_flags = [] {
  std::array<std::uint16_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (k_class[c] == byte_class::digit) t[c] |= k_digit | k_alnum;
    if (k_class[c] == byte_class::letter) t[c] |= k_alnum;
    if (k_class[c] == byte_class::blank) t[c] |= k_blank;
    if (c != '\r' && c != '\n') t[c] |= k_in_comment;
    if (c != '"' && c != '\n') t[c] |= k_in_string;
    if (k_class[c] == byte_class::letter) t[c] |= k_letter;
    if (k_class[c] == byte_class::single) t[c] |= k_single;
    if (c == '\r' || c == '\n') t[c] |= k_line_end;
    if (c == '_' || c == '.') t[c] |= k_joins;
    if (c == '_' || c == '.' || c == '#' || c == 'E' || c == 'e') t[c] |= k_number_goes_on;
  }
  return t;
}();

// The bytes of `x` that have property `mask` (k_alnum, k_digit or, for k_blank, spaces), as high bits.
template <std::uint16_t mask>
constexpr std::uint64_t bytes_with(const std::uint64_t x) {
  using word64::bytes_between;
  using word64::k_ones;
  const std::uint64_t digits = bytes_between(x, '0', '9');
  if constexpr (mask == k_digit) return digits;
  if constexpr (mask == k_alnum) return digits | bytes_between(x | k_ones * 0x20, 'a', 'z');
  // Blanks are spaces but for the rare tab or form feed, which end the run here: the caller then
  // takes them as the next blanks.
  if constexpr (mask == k_blank) {
    const std::uint64_t spaces = x ^ (k_ones * ' ');  // a zero byte for each space
    return ~(((spaces & ~word64::k_high) + ~word64::k_high) | spaces) & word64::k_high;
  }
}

// How many bytes from `s` on have property `mask`. Some byte without it must follow within the
// bytes that may be read, as the line feed kept after the input does.
template <std::uint16_t mask>
std::size_t run_length(const unsigned char* const s) {
  std::size_t n = 0;
  if constexpr (word64::k_little_endian) {
    for (;; n += 8) {
      const std::uint64_t outside = ~bytes_with<mask>(word64::load(s + n)) & word64::k_high;
      if (outside != 0) return n + word64::first_marked(outside);
    }
  } else {
    while ((k_flags[s[n]] & mask) != 0) ++n;
    return n;
  }
}

// Whether `c`, a byte or -1 for the end of input, has one of the properties `mask`.
bool has(const int c, const std::uint16_t mask) { return c >= 0 && (k_flags[c] & mask) != 0; }

// Reads the bytes of the current match by their index from its start, refilling the buffer on
// demand. Indices stay valid across refills, which may move the bytes. The buffer keeps a line
// feed just after its last byte, which ends every run of bytes scanned below, so the runs test
// the end of the bytes read once per run rather than once per byte.
class cursor {
 public:
  explicit cursor(lexbuf& buf) : buf_(buf) { reload(); }

  // Byte `k` of the match onward, or -1 when the input ends before it.
  int at(const std::size_t k) { return k < avail_ ? s_[k] : at_slow(k); }

  // Byte `k` as far as it is read: the padding's line feed at the end of the bytes read.
  int peek(const std::size_t k) const { return s_[k]; }

  // Whether byte 0 is a blank space, without reading more input: false when none is read.
  bool starts_with_space() const { return s_[0] == ' '; }

  // The first index from `k` on whose byte lacks `mask`, or the end of input.
  template <std::uint16_t mask>
  std::size_t skip_while(std::size_t k) {
    for (;;) {
      k = skip_available<mask>(k);
      if (k < avail_ || !more()) return k;
    }
  }

  // The first index from `k` on whose byte lacks `mask`, among the bytes already read.
  template <std::uint16_t mask>
  std::size_t skip_available(const std::size_t k) const {
    if constexpr (mask == k_alnum || mask == k_digit || mask == k_blank) {
      return k + run_length<mask>(s_ + k);
    } else {
      std::size_t end = k;
      while ((k_flags[s_[end]] & mask) != 0) ++end;
      return end;
    }
  }

  // The index of the first CR or LF from `k` on, or the end of input.
  std::size_t line_end_from(std::size_t k) {
    for (;;) {
      // The line feed after the last byte bounds the search; a CR can only come before the LF.
      const auto* const lf = static_cast<const unsigned char*>(std::memchr(s_ + k, '\n', avail_ - k + 1));
      const auto* const cr =
          static_cast<const unsigned char*>(std::memchr(s_ + k, '\r', static_cast<std::size_t>(lf - (s_ + k))));
      const std::size_t end = static_cast<std::size_t>((cr != nullptr ? cr : lf) - s_);
      if (end < avail_) return end;
      k = avail_;
      if (!more()) return k;
    }
  }

  // The end of M(_?M)* from index `k`, whose byte has property M = `mask`.
  template <std::uint16_t mask>
  std::size_t run(std::size_t k) {
    k = skip_while<mask>(k + 1);
    while (at(k) == '_' && has(at(k + 1), mask)) k = skip_while<mask>(k + 2);
    return k;
  }

  // Forgets the first `k` bytes, which a skipped match took: index 0 is then the byte after them.
  void drop(const std::size_t k) {
    buf_.token_begin += k;
    s_ += k;
    avail_ -= k;
  }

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
  std::size_t k = in.skip_while<k_alnum>(1);
  // A run ends inside the bytes read, or at the end of input: the byte after it is read.
  while ((k_flags[in.peek(k)] & k_joins) != 0 && has(in.at(k + 1), k_alnum)) k = in.skip_while<k_alnum>(k + 2);
  return k;
}

// The end of an optional exponent [Ee][+-]?D starting at index `k`.
std::size_t exponent(cursor& in, const std::size_t k) {
  if (const int e = in.at(k); e != 'E' && e != 'e') return k;
  std::size_t j = k + 1;
  if (const int sign = in.at(j); sign == '+' || sign == '-') ++j;
  return has(in.at(j), k_digit) ? in.run<k_digit>(j) : k;
}

// The end of the rest of a based literal X(\.X)?#(exponent)? after the '#' at `k`, or 0 when
// there is none: the closing sign may be arbitrarily far, so the literal falls back to its base.
std::size_t based_rest(cursor& in, std::size_t k) {
  if (!has(in.at(k + 1), k_alnum)) return 0;
  k = in.run<k_alnum>(k + 1);
  if (in.at(k) == '.' && has(in.at(k + 1), k_alnum)) k = in.run<k_alnum>(k + 1);
  if (in.at(k) != '#') return 0;
  return exponent(in, k + 1);
}

// Rules 9 and 10 from index 0.
std::size_t number(cursor& in) {
  std::size_t k = in.run<k_digit>(0);
  if (in.at(k) == '#') {
    const std::size_t based = based_rest(in, k);
    return based != 0 ? based : k;
  }
  if (in.at(k) == '.' && has(in.at(k + 1), k_digit)) k = in.run<k_digit>(k + 1);
  return exponent(in, k);
}

// Rule 13 from index 0; 0 when no closing quote comes before the line feed or the end of input.
// A doubled quote both ends a complete string and continues it, so the last complete end is kept.
std::size_t string_literal(cursor& in) {
  std::size_t k = 1;
  std::size_t complete = 0;
  for (;;) {
    k = in.skip_while<k_in_string>(k);
    if (in.at(k) != '"') return complete;
    complete = ++k;
    if (in.at(k) != '"') return complete;
    ++k;
  }
}

// Rule 11 from index 0, where "--" starts: the length of the comment with its line end, or 0 when
// the line has no end, so that the hyphens are tokens of their own.
std::size_t comment(lexbuf& buf, cursor& in) {
  // On a last line without a line end, every "--" would scan to the end of input again, so the
  // first such scan is remembered.
  const std::int64_t body = buf.current_position.offset + 2;
  if (body >= buf.no_line_end_from) return 0;
  const std::size_t k = in.line_end_from(2);
  const int end = in.at(k);
  if (end < 0) {
    buf.no_line_end_from = body;
    return 0;
  }
  return k + 1 + (end == '\r' && in.at(k + 1) == '\n' ? 1 : 0);
}

}  // namespace

namespace {

// Every rule, wherever the token lies in the bytes read: reads more input as the match needs it.
// Kept out of line, so that the common tokens below cost no more than what they need.
[[gnu::noinline]] token_kind any_token(lexbuf& buf) {
  buf.token_begin = buf.token_end;
  cursor in(buf);
  source_position& at = buf.current_position;
  std::size_t length = 1;
  token_kind kind = token_kind::Other;
  // Most tokens follow one blank: it is taken without a branch, so that the test for blanks
  // below is seldom true and well predicted.
  const std::size_t space = in.starts_with_space() ? 1 : 0;
  at.offset += static_cast<std::int64_t>(space);
  in.drop(space);
  for (;;) {
    const int first = in.at(0);
    if (first < 0) {
      length = 0;
      kind = token_kind::End_of_file;
      break;
    }
    // The most frequent cases first, tested one by one: a run of blanks, a one-byte token, a
    // word. Each test is a branch the processor learns to predict, where one multi-way jump on
    // the byte's class would be mispredicted at almost every token.
    const std::uint16_t flags = k_flags[first];
    if ((flags & k_blank) != 0) {
      // Consecutive blanks are consecutive matches: those already read are taken at once, so
      // that a long run of blanks is never kept in the buffer.
      const std::size_t k = in.skip_available<k_blank>(1);
      at.offset += static_cast<std::int64_t>(k);
      in.drop(k);
      continue;
    }
    if ((flags & k_single) != 0) {
      kind = k_single_kind[first];
      break;
    }
    if ((flags & k_letter) != 0) {
      length = word(in);
      kind = is_keyword_at(buf.data.get() + buf.token_begin, length) ? token_kind::Keyword : token_kind::Ident;
      break;
    }
    if ((flags & k_line_end) != 0) {
      if (first == '\r' && in.at(1) == '\n') length = 2;
      at.offset += static_cast<std::int64_t>(length);
      new_line(buf);
      // The blanks that indent the next line, as far as they are read, go with the line end.
      const std::size_t k = in.skip_available<k_blank>(length);
      at.offset += static_cast<std::int64_t>(k - length);
      in.drop(k);
      length = 1;
      continue;
    }
    if ((flags & k_digit) != 0) {
      length = number(in);
      kind = token_kind::Number;
      break;
    }
    if (first == '-') {
      if (in.at(1) == '-') {
        if (const std::size_t k = comment(buf, in); k != 0) {
          at.offset += static_cast<std::int64_t>(k);
          new_line(buf);
          in.drop(k);
          continue;
        }
      }
    } else if (first == '\'') {
      if (in.at(2) == '\'') {
        length = 3;
        kind = token_kind::Char_literal;
      }
    } else if (const std::size_t n = string_literal(in); n != 0) {  // a double quote
      length = n;
      kind = token_kind::String_literal;
    }
    break;
  }
  buf.start_position = at;
  buf.token_end = buf.token_begin + length;
  at.offset += static_cast<std::int64_t>(length);
  return kind;
}

}  // namespace

token_kind token(lexbuf& buf) {
  // The most frequent tokens, a one-byte token, a word, a decimal integer, after a line end and
  // its indentation or one blank, taken here when the bytes read go on past them; anything else,
  // or a token near the end of the bytes read, goes to the general loop. The bytes after the
  // input, always readable, stop every run.
  const auto* const data = reinterpret_cast<const unsigned char*>(buf.data.get());
  source_position& at = buf.current_position;
  std::size_t start = buf.token_end;
  if (data[start] == '\n' && start + 1 < buf.limit) {
    // The line end and the blanks that indent the next line, as far as they are read.
    at.offset += 1;
    new_line(buf);
    const std::size_t indent = run_length<k_blank>(data + start + 1);
    at.offset += static_cast<std::int64_t>(indent);
    start += 1 + indent;
    buf.token_end = start;
  }
  // Both bytes are read at once and one chosen, rather than the second read once the first is
  // known: the class of the token's first byte is then known a load earlier.
  const unsigned char here = data[start];
  const unsigned char next = data[start + 1];
  const bool space = here == ' ';
  start += space ? 1 : 0;
  const int first = space ? next : here;
  const std::uint16_t flags = k_flags[first];
  std::size_t end = start + 1;
  token_kind kind;
  if ((flags & k_single) != 0) {
    kind = k_single_kind[first];
  } else if ((flags & k_letter) != 0) {
    end += run_length<k_alnum>(data + end);
    while ((k_flags[data[end]] & k_joins) != 0 && (k_flags[data[end + 1]] & k_alnum) != 0) {
      end += 2 + run_length<k_alnum>(data + end + 2);
    }
    kind = is_keyword_at(buf.data.get() + start, end - start) ? token_kind::Keyword : token_kind::Ident;
  } else if ((flags & k_digit) != 0) {
    end += run_length<k_digit>(data + end);
    if ((k_flags[data[end]] & k_number_goes_on) != 0) return any_token(buf);
    kind = token_kind::Number;
  } else {
    return any_token(buf);
  }
  // The two bytes after the token must be read, or more input could extend it.
  if (end + 1 >= buf.limit) return any_token(buf);
  at.offset += static_cast<std::int64_t>(start - buf.token_end);
  buf.start_position = at;
  at.offset += static_cast<std::int64_t>(end - start);
  buf.token_begin = start;
  buf.token_end = end;
  return kind;
}

}  // namespace analysis
