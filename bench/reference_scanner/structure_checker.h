/* The reference scanner's token kinds and structure checker, in plain C.
 *
 * A second implementation of the rules of analysis/checker.h, written apart from orvik's, over
 * the tokens of ada_scanner.re: a mutable record and one function per token. It stops at the
 * first fault or Parse_error, as find_actors does, and gives a one-line verdict instead of
 * orvik's messages. Used only by bench_scan_reference, as a speed reference; never built into
 * orvik. */
#ifndef REFERENCE_STRUCTURE_CHECKER_H
#define REFERENCE_STRUCTURE_CHECKER_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The eleven token kinds, with the values of analysis::token_kind. */
enum {
  k_keyword = 0,
  k_char_literal = 1,
  k_colon = 2,
  k_end_of_file = 3,
  k_ident = 4,
  k_comma = 5,
  k_semicolon = 6,
  k_number = 7,
  k_other = 8,
  k_string_literal = 9,
  k_left_paren = 10,
  k_kind_count = 11
};
static const char* const kind_name[k_kind_count] = {"Keyword", "Char_literal",   "Colon",     "End_of_file",
                                                    "Ident",   "Comma",          "Semicolon", "Number",
                                                    "Other",   "String_literal", "Left_paren"};

/* A place in the file: line from 1, byte offsets of the line's first byte and of the place. */
typedef struct {
  uint64_t line, line_start, offset;
} position;

/* The checker's states, named as in analysis/checker.h for what each waits for. */
enum {
  resting,
  after_variable,
  after_variable_colon,
  reading_subprogram_name,
  after_main_name,
  after_end,
  reading_with_clause
};

/* The checker between two tokens. */
typedef struct {
  char** blocks; /* open blocks, lower-cased, innermost last */
  size_t depth, capacity;
  uint64_t actors; /* names met after "with" */
  int main_seen, has_main_variable, state, is_procedure, done;
  position main_variable, variable;
  char verdict[600];
  char last_actor[128]; /* the latest name after "with", cut at its first "." */
} checker;

/* 1 when the `n` bytes at `s` are `word` (lower case) in any case. */
static int is_word(const unsigned char* s, size_t n, const char* word) {
  if (n != strlen(word)) return 0;
  for (size_t i = 0; i < n; i++) {
    unsigned char c = s[i];
    if (c >= 'A' && c <= 'Z') c += 32;
    if (c != (unsigned char)word[i]) return 0;
  }
  return 1;
}

/* Opens a block named by the `n` bytes at `s`, lower-cased. */
static void open_block(checker* c, const unsigned char* s, size_t n) {
  if (c->depth == c->capacity) {
    c->capacity = c->capacity ? 2 * c->capacity : 64;
    c->blocks = (char**)realloc(c->blocks, c->capacity * sizeof *c->blocks);
    if (!c->blocks) {
      perror("realloc");
      exit(2);
    }
  }
  char* name = (char*)malloc(n + 1);
  if (!name) {
    perror("malloc");
    exit(2);
  }
  for (size_t i = 0; i < n; i++) {
    const unsigned char ch = s[i];
    name[i] = (char)((ch >= 'A' && ch <= 'Z') ? ch + 32 : ch);
  }
  name[n] = 0;
  c->blocks[c->depth++] = name;
}

/* Closes the innermost block. */
static void close_block(checker* c) { free(c->blocks[--c->depth]); }

/* Ends the check with the verdict `what` at `p`, followed by `text` when there is one. */
static int fail(checker* c, const char* what, position p, const char* text) {
  snprintf(c->verdict, sizeof c->verdict, "%s at %llu:%llu%s%s", what, (unsigned long long)p.line,
           (unsigned long long)(p.offset - p.line_start + 1), text ? ": " : "", text ? text : "");
  c->done = 1;
  return 1;
}

/* "end" followed by a name: it must be the innermost block's. */
static int close_named_block(checker* c, const unsigned char* s, size_t n, position p) {
  if (c->depth == 0) return fail(c, "Parse_error", p, 0);
  const char* innermost = c->blocks[c->depth - 1];
  if (strlen(innermost) != n || !is_word(s, n, innermost)) return fail(c, "Parse_error", p, 0);
  close_block(c);
  c->state = resting;
  return 0;
}

/* The rule of the resting state, which also takes every token another state hands back. */
static int base_rule(checker* c, const unsigned char* s, size_t n, int kind, position p) {
  char text[400];
  c->state = resting;
  if (kind == k_ident) {
    if (c->depth == 1) {
      c->state = after_variable;
      c->variable = p;
    }
    return 0;
  }
  if (kind != k_keyword) return 0;
  if (is_word(s, n, "with")) {
    c->state = reading_with_clause;
    return 0;
  }
  if (is_word(s, n, "end")) {
    c->state = after_end;
    return 0;
  }
  if (is_word(s, n, "declare") || is_word(s, n, "record")) {
    open_block(c, s, n);
    return 0;
  }
  const int procedure = is_word(s, n, "procedure");
  if (!procedure && !is_word(s, n, "function")) return 0;
  const char* what = procedure ? "procedure" : "function";
  if (c->depth == 0 && !c->main_seen) {
    c->main_seen = 1;
    c->state = reading_subprogram_name;
    c->is_procedure = procedure;
    return 0;
  }
  if (c->depth == 0) {
    snprintf(text, sizeof text,
             "Cette %s n'est pas bien placee. Voir la STRUCTURE d'un programme Ada, page 4 du manuel.", what);
    return fail(c, "message 1", p, text);
  }
  if (c->depth == 1 && !c->has_main_variable) {
    c->state = reading_subprogram_name;
    c->is_procedure = procedure;
    return 0;
  }
  if (c->depth == 1)
    return fail(c, "message 2", c->main_variable,
                "Les VARIABLES doivent etre definies dans un sous-programme ou juste avant le begin du programme "
                "principal.");
  const char* innermost = c->blocks[c->depth - 1];
  char first = innermost[0];
  if (first >= 'a' && first <= 'z') first -= 32;
  snprintf(text, sizeof text,
           "Cette %s se situe dans le sous-programme %c%.200s. Un sous-programme ne doit pas se situer dans un autre "
           "sous-programme (en 1ere annee en tout cas).",
           what, first, innermost[0] ? innermost + 1 : "");
  return fail(c, "message 3", p, text);
}

/* Applies the token of kind `kind`, the `n` bytes at `s` starting at `p`; 1 when the check has ended. */
static int apply_token(checker* c, const unsigned char* s, size_t n, int kind, position p) {
  switch (c->state) {
    case resting: return base_rule(c, s, n, kind, p);
    case after_variable:
      if (kind == k_colon) {
        c->state = after_variable_colon;
        return 0;
      }
      return base_rule(c, s, n, kind, p);
    case after_variable_colon:
      if (kind == k_ident) {
        c->has_main_variable = 1;
        c->main_variable = c->variable;
        c->state = resting;
        return 0;
      }
      return base_rule(c, s, n, kind, p);
    case reading_subprogram_name:
      if (kind != k_ident) return fail(c, "Parse_error", p, 0);
      if (c->depth == 0) {
        if (!c->is_procedure)
          return fail(c, "message 4", p,
                      "Le programme doit commencer par 'procedure Mission1 is ...'. Voir la STRUCTURE d'un programme "
                      "Ada, page 4 du manuel.");
        open_block(c, s, n);
        c->state = after_main_name;
        return 0;
      }
      open_block(c, s, n);
      c->state = resting;
      return 0;
    case after_main_name:
      if (kind == k_left_paren)
        return fail(c, "message 5", p,
                    "La premiere procedure du programme doit etre SANS ARGUMENT : 'procedure Mission1 is ...'. Voir la "
                    "STRUCTURE d'un programme Ada, page 4 du manuel.");
      return base_rule(c, s, n, kind, p);
    case after_end:
      if (kind == k_keyword) {
        if (is_word(s, n, "record")) return close_named_block(c, s, n, p);
        c->state = resting;
        return 0;
      }
      if (kind == k_ident) return close_named_block(c, s, n, p);
      if (kind == k_semicolon) {
        if (c->depth && strcmp(c->blocks[c->depth - 1], "declare") == 0) {
          close_block(c);
          c->state = resting;
          return 0;
        }
        return fail(c, "message 6", p, "missing identifier.");
      }
      return fail(c, "Parse_error", p, 0);
    case reading_with_clause:
      if (kind == k_ident) {
        size_t m = 0;
        while (m < n && m < sizeof c->last_actor - 1 && s[m] != '.') {
          c->last_actor[m] = (char)s[m];
          m++;
        }
        c->last_actor[m] = 0;
        c->actors++;
        return 0;
      }
      if (kind == k_comma || kind == k_semicolon) return 0;
      return base_rule(c, s, n, kind, p);
  }
  return 0;
}

#endif
