// Scans arbitrary bytes with the lexer and the structure checker together, with checks off and
// with checks on, and checks what must hold for every input: the scan ends; the chunk size changes
// nothing; token by token, both settings make the same data and stop at the same token; a step
// that ends the scan leaves the data as it was; a reported fault is one of the checker's messages,
// with its number, positioned on the token it names; the gathered data is well formed.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/checker.h"
#include "analysis/lexer.h"
#include "analysis/scan.h"
#include "analysis/structural_fault.h"

namespace {

constexpr std::string_view k_file_name = "fuzz.adb";

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "scan invariant broken: %s\n", what);
  std::abort();
}

// Turns scan data into one string so that two scans compare by equality: the actors one per line,
// '|', the open blocks one per line, whether the main procedure was seen, then the main variable's
// name and offset if there is one.
std::string render(const analysis::scan_data& d) {
  std::string text;
  for (const std::string_view s : d.actors) text += std::string(s) + "\n";
  text += "|";
  for (const std::string_view s : d.open_blocks) text += std::string(s) + "\n";
  text += d.main_seen ? "|seen|" : "|not seen|";
  if (d.main_variable) text += d.main_variable->name + "@" + std::to_string(d.main_variable->position.offset);
  return text;
}

// Every buffer carries k_file_name, so that the faults and positions it leads to can be checked
// against it.
analysis::lexbuf buffer(const std::string_view input, const std::size_t chunk_size) {
  analysis::lexbuf buf = analysis::make_lexbuf(analysis::string_source(input), chunk_size);
  buf.current_position.file_name = k_file_name;
  return buf;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Compares the input at `offset` with the lower-case `word`, folding upper-case ASCII; only a
// prefix is compared, the byte after the word is not looked at, and a word running past the input
// gives false.
bool same_word(std::string_view input, std::int64_t offset, std::string_view word) {
  if (static_cast<std::size_t>(offset) + word.size() > input.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = input[static_cast<std::size_t>(offset) + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// The fault is one of the six messages, with its number, placed on the token it is about.
void check_report(const std::string_view input, const analysis::structural_fault& f,
                  const analysis::source_position& p) {
  if (f.file_name != k_file_name || p.file_name != k_file_name) fail("report names another file");
  // The position must point at a byte of the input, with its line start not after it.
  if (p.line < 1 || p.line_start > p.offset || p.offset >= static_cast<std::int64_t>(input.size())) {
    fail("report position outside the input");
  }
  if (f.line != p.line || f.column != analysis::column(p)) fail("fault position differs from its token's");
  // The full report line, e.g. "fuzz.adb:3:5: <message>" and a line end.
  const std::string expected_line = std::string(k_file_name) + ":" + std::to_string(p.line) + ":" +
                                    std::to_string(analysis::column(p)) + ": " + f.message + "\n";
  if (analysis::positioned_message(f) != expected_line) fail("report line badly formed");
  const std::string_view m = f.message;
  // The byte the fault points at; the check above keeps the offset inside the input.
  const char at = input[static_cast<std::size_t>(p.offset)];
  const std::string_view see = "Voir la STRUCTURE d'un programme Ada, page 4 du manuel.";
  const std::string_view nested =
      ". Un sous-programme ne doit pas se situer dans un autre sous-programme (en 1ere annee en tout cas).";
  // Messages 1 and 3 each come in a procedure form and a function form, so both words are tried.
  for (const std::string_view w : {"procedure", "function"}) {
    if (m == "Cette " + std::string(w) + " n'est pas bien placee. " + std::string(see)) {
      if (f.message_number != 1) fail("message 1 misnumbered");
      if (!same_word(input, p.offset, w)) fail("message 1 not on its keyword");
      return;
    }
    const std::string head = "Cette " + std::string(w) + " se situe dans le sous-programme ";
    // The size test requires a block name of at least one byte between the head and the fixed
    // ending.
    if (starts_with(m, head) && m.size() > head.size() + nested.size() &&
        m.substr(m.size() - nested.size()) == nested) {
      if (f.message_number != 3) fail("message 3 misnumbered");
      if (!same_word(input, p.offset, w)) fail("message 3 not on its keyword");
      const char first = m[head.size()];
      // The block name's first byte must not be a lower-case letter.
      if (first >= 'a' && first <= 'z') fail("message 3 block not capitalised");
      return;
    }
  }
  if (m ==
      "Les VARIABLES doivent etre definies dans un sous-programme ou juste avant le begin du programme principal.") {
    if (f.message_number != 2) fail("message 2 misnumbered");
    if (!is_letter(at)) fail("message 2 not on a name");
    return;
  }
  if (m == "Le programme doit commencer par 'procedure Mission1 is ...'. " + std::string(see)) {
    if (f.message_number != 4) fail("message 4 misnumbered");
    if (!is_letter(at)) fail("message 4 not on a name");
    return;
  }
  if (m ==
      "La premiere procedure du programme doit etre SANS ARGUMENT : 'procedure Mission1 is ...'. " + std::string(see)) {
    if (f.message_number != 5) fail("message 5 misnumbered");
    if (at != '(') fail("message 5 not on a parenthesis");
    return;
  }
  if (m == "missing identifier.") {
    if (f.message_number != 6) fail("message 6 misnumbered");
    if (at != ';') fail("message 6 not on a semicolon");
    return;
  }
  // Any text matching none of the six forms fails.
  fail("unknown message");
}

// Block names must be non-empty and free of upper-case ASCII, and actors must start with a letter;
// counting while iterating checks that each container's walk agrees with its size.
void check_data(const analysis::scan_data& d) {
  std::size_t count = 0;
  for (const std::string_view s : d.open_blocks) {
    ++count;
    if (s.empty()) fail("empty block name");
    for (const char c : s) {
      if (c >= 'A' && c <= 'Z') fail("block name not lower-cased");
    }
  }
  if (count != d.open_blocks.size()) fail("open_blocks size disagrees with its names");
  count = 0;
  for (const std::string_view s : d.actors) {
    ++count;
    if (s.empty() || !is_letter(s[0])) fail("actor that is no identifier");
  }
  if (count != d.actors.size()) fail("actors size disagrees with its names");
}

// How one step of the checker ended.
enum class step_end { went_through, parse_error, abort, fault };

// Feeds one token to the checker and turns each way it can end into a step_end, copying a
// structural fault into `fault`; any other exception goes on up.
step_end step(analysis::scan_state& s, const analysis::lexed_token& t, const bool checks,
              std::optional<analysis::structural_fault>& fault) {
  try {
    analysis::apply_token(s, t.lexeme, t.kind, t.start, checks);
    return step_end::went_through;
  } catch (const analysis::Parse_error&) {
    return step_end::parse_error;
  } catch (const analysis::Abort&) {
    return step_end::abort;
  } catch (const analysis::structural_fault& f) {
    fault = f;
    return step_end::fault;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, const std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);

  // The scan loop, checks off, in chunks of several sizes.
  analysis::lexbuf whole = buffer(input, analysis::k_default_chunk_size);
  // The data of one scan with checks off, at the default chunk size, is the reference that every
  // other run must reproduce.
  const analysis::scan_data off = analysis::scan_tokens(whole, false);
  check_data(off);
  const std::string expected = render(off);
  // Chunk sizes of 1 and of 2 to 14, the latter following the input's length.
  for (const std::size_t chunk_size : {std::size_t{1}, size % 13 + 2}) {
    analysis::lexbuf buf = buffer(input, chunk_size);
    if (render(analysis::scan_tokens(buf, false)) != expected) fail("chunk size changed the scan");
  }

  // Both settings in step, token by token.
  std::vector<analysis::lexed_token> tokens = analysis::lex_all(analysis::string_source(input));
  // Two states fed the same tokens one at a time, one with checks on, one with them off.
  analysis::scan_state on_state, off_state;
  std::optional<analysis::structural_fault> fault;
  for (analysis::lexed_token& t : tokens) {
    // End_of_file is never fed to the checker; the walk stops there.
    if (t.kind == analysis::token_kind::End_of_file) break;
    // Each token gets the file name that the report checks expect.
    t.start.file_name = k_file_name;
    // The data before this step, to check that a step ending the scan leaves it unchanged.
    const std::string before = render(off_state.data);
    const step_end on_end = step(on_state, t, true, fault);
    std::optional<analysis::structural_fault> none;
    const step_end off_end = step(off_state, t, false, none);
    // `none` is filled only if the step with checks off raises a fault.
    if (none) fail("a fault raised with checks off");
    // The data must agree after every step, the ending one included.
    if (render(on_state.data) != render(off_state.data)) fail("checks on and off made different data");
    // While checks off go on, checks on must go on too.
    if (off_end == step_end::went_through) {
      if (on_end != step_end::went_through) fail("checks on stopped where checks off went on");
      continue;
    }
    if (render(off_state.data) != before) fail("a step that ended the scan changed the data");
    // Checks on raise a fault exactly where checks off raise Abort.
    if ((on_end == step_end::fault) != (off_end == step_end::abort)) fail("a fault is not an Abort with checks off");
    // A Parse_error with checks on must be a Parse_error with checks off too.
    if (on_end == step_end::parse_error && off_end != step_end::parse_error) fail("Parse_error in one setting only");
    // Message 2 is checked at the main variable's recorded position, the others at the current
    // token's.
    if (fault)
      check_report(input, *fault, fault->message_number == 2 ? on_state.data.main_variable->position : t.start);
    // The walk stops at the first step where checks off ended the scan.
    break;
  }
  // The data built step by step must equal the whole scan's, so the scan loop keeps just what its
  // steps made.
  if (render(off_state.data) != expected) fail("the scan loop kept other data than its steps made");

  // The scan loop with checks on raises the same fault, or returns the same data.
  analysis::lexbuf checked = buffer(input, analysis::k_default_chunk_size);
  // With checks on the loop either returns the same data, when the walk saw no fault, or throws
  // the very fault the walk saw, compared by its full report line.
  try {
    if (render(analysis::scan_tokens(checked, true)) != expected) fail("checks on ended with other data");
    if (fault) fail("the scan loop lost a fault");
  } catch (const analysis::structural_fault& f) {
    if (!fault || analysis::positioned_message(f) != analysis::positioned_message(*fault)) {
      fail("the scan loop raised another fault");
    }
  }
  return 0;
}
