/*
 * Builds each lexical rule from small pattern combinators, where a pattern maps the input and a
 * start offset to the set of offsets at which some match can end. lex tries every rule at the
 * current offset and keeps the longest end. On equal lengths the earlier rule wins, since only a
 * strictly longer match replaces the best. The winning rule's action drops the text, counts a line
 * or appends a token with its start position, and an End_of_file token closes the list.
 */
#pragma once

// A slow lexer written straight from the rule notation, for tests and the fuzzer: every rule is a
// pattern that yields all the ends of its matches, and the longest match is picked among them.
// It shares no code with the real matcher, so the two agree only if both follow the rules.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/keywords.h"
#include "analysis/lexer.h"

namespace reference {

using ends = std::set<std::size_t>;
using pattern = std::function<ends(std::string_view, std::size_t)>;

// Yields the single end at+1 when a byte exists there and passes test; past the end of input it
// yields no end, so every pattern built on it stops there.
inline pattern byte_if(std::function<bool(unsigned char)> test) {
  return [test](const std::string_view s, const std::size_t at) {
    return at < s.size() && test(static_cast<unsigned char>(s[at])) ? ends{at + 1} : ends{};
  };
}
inline pattern one_of(const std::string bytes) {
  return byte_if([bytes](unsigned char c) { return bytes.find(static_cast<char>(c)) != std::string::npos; });
}
inline pattern none_of(const std::string bytes) {
  return byte_if([bytes](unsigned char c) { return bytes.find(static_cast<char>(c)) == std::string::npos; });
}
// Carries the whole set of ends through the parts, so an optional piece keeps both branches alive;
// it stops as soon as no end remains.
inline pattern seq(const std::vector<pattern> parts) {
  return [parts](const std::string_view s, const std::size_t at) {
    ends current{at};
    for (const pattern& part : parts) {
      ends next;
      for (const std::size_t e : current) next.merge(part(s, e));
      current = std::move(next);
      if (current.empty()) break;
    }
    return current;
  };
}
inline pattern alt(const std::vector<pattern> choices) {
  return [choices](const std::string_view s, const std::size_t at) {
    ends all;
    for (const pattern& choice : choices) all.merge(choice(s, at));
    return all;
  };
}
// Adding at itself is the empty match that lets seq skip this part.
inline pattern opt(const pattern p) {
  return [p](const std::string_view s, const std::size_t at) {
    ends all = p(s, at);
    all.insert(at);
    return all;
  };
}
// The seen set takes each offset once, so the worklist empties even when p can return its own
// start.
inline pattern star(const pattern p) {
  return [p](const std::string_view s, const std::size_t at) {
    ends seen{at};
    std::vector<std::size_t> todo{at};
    while (!todo.empty()) {
      const std::size_t e = todo.back();
      todo.pop_back();
      for (const std::size_t f : p(s, e)) {
        if (seen.insert(f).second) todo.push_back(f);
      }
    }
    return seen;
  };
}

inline std::vector<analysis::lexed_token> lex(const std::string_view s) {
  const auto letter = byte_if([](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
  const auto digit = byte_if([](unsigned char c) { return c >= '0' && c <= '9'; });
  const auto alnum = alt({letter, digit});
  const auto any = byte_if([](unsigned char) { return true; });
  // Each underscore must sit between two digits: on "1_2" the ends are 1 and 3, and on "1__2" only
  // 1.
  const auto D = seq({digit, star(seq({opt(one_of("_")), digit}))});
  const auto X = seq({alnum, star(seq({opt(one_of("_")), alnum}))});
  const auto exponent = opt(seq({one_of("Ee"), opt(one_of("+-")), D}));
  // CR LF is one match of length 2, longer than the lone CR, so it counts as one line end.
  const auto eol = alt({seq({one_of("\r"), one_of("\n")}), one_of("\r"), one_of("\n")});
  using analysis::token_kind;
  enum class action { line_end, skip, give, word, comment, other };
  struct rule {
    pattern p;
    action what;
    token_kind kind;
  };
  // Order decides only ties: the catch-all comes last so that one-byte punctuation beats it. A
  // comment needs its line end, so "--" on an unterminated last line falls to the catch-all byte
  // by byte.
  const std::vector<rule> rules = {
      {eol, action::line_end, token_kind::Other},
      {one_of(" \t\f"), action::skip, token_kind::Other},
      {one_of(":"), action::give, token_kind::Colon},
      {one_of("("), action::give, token_kind::Left_paren},
      {one_of(","), action::give, token_kind::Comma},
      {one_of(";"), action::give, token_kind::Semicolon},
      {seq({letter, star(seq({opt(one_of("_.")), alnum}))}), action::word, token_kind::Ident},
      {seq({one_of("'"), any, one_of("'")}), action::give, token_kind::Char_literal},
      {seq({D, opt(seq({one_of("."), D})), exponent}), action::give, token_kind::Number},
      {seq({D, one_of("#"), X, opt(seq({one_of("."), X})), one_of("#"), exponent}), action::give, token_kind::Number},
      {seq({one_of("-"), one_of("-"), star(none_of("\r\n")), eol}), action::comment, token_kind::Other},
      // The end of input (rule 12) is handled below.
      {seq({one_of("\""), star(alt({none_of(std::string("\"\n")), seq({one_of("\""), one_of("\"")})})), one_of("\"")}),
       action::give, token_kind::String_literal},
      {any, action::other, token_kind::Other},
  };

  std::vector<analysis::lexed_token> tokens;
  analysis::source_position current;
  std::size_t at = 0;
  for (;;) {
    const analysis::source_position start = current;
    if (at == s.size()) {
      tokens.push_back({token_kind::End_of_file, "", start});
      return tokens;
    }
    // The catch-all matches any remaining byte, so best is never null here and at always advances.
    std::size_t best_length = 0;
    const rule* best = nullptr;
    for (const rule& r : rules) {
      const ends e = r.p(s, at);
      if (!e.empty() && *e.rbegin() - at > best_length) {
        best_length = *e.rbegin() - at;
        best = &r;
      }
    }
    const std::string text(s.substr(at, best_length));
    at += best_length;
    current.offset += static_cast<std::int64_t>(best_length);
    switch (best->what) {
      case action::line_end:
      case action::comment:
        // The line_end and comment rules both consumed the line end, so the new line starts at the
        // offset just past it.
        ++current.line;
        current.line_start = current.offset;
        break;
      case action::skip: break;
      case action::give: tokens.push_back({best->kind, text, start}); break;
      case action::word:
        // The word rule lets one '_' or '.' sit between letters or digits, so "a.b" is a single
        // word; a keyword's text becomes Keyword instead of Ident.
        tokens.push_back({analysis::is_keyword(text) ? token_kind::Keyword : token_kind::Ident, text, start});
        break;
      case action::other: tokens.push_back({token_kind::Other, text, start}); break;
    }
  }
}

}  // namespace reference
