#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/tally.h"
#include "usage_log/parse.h"

// Compiler-error lines read with their build entries. orvik writes the line of a failed build's
// first compiler error directly before that build's entry, in the same write; through syslog the
// two are records of one host, between which other hosts' lines may come. The line begins with its
// entry's run record, directory, source and size, which only that entry tells apart from what
// follows (a directory may hold anything), so it is read once the entry is: until then it waits,
// one line per host at most, since the next entry of its host is the one it must be read with.

namespace report {

// What a compiler-error line says after its entry's part, as logged: FILE, LINE and COLUMN as the
// compiler printed them, COUNT the error lines of the compile, the message after "error: ".
struct compiler_error {
  std::string_view file, line, column, count, message;
};

// Reads compiler-error line `error` with `entry`, the entry read after it: true when `entry` is
// the failed build it was written with, that is when `error` holds the same run record, then
// " erreur " (parse_line has read those), then exactly "DIRECTORY/SOURCE (SIZE bytes) " of `entry`,
// then FILE up to the first ":LINE:COLUMN COUNT " after that (LINE, COLUMN and COUNT decimal),
// then the message. `out`'s views then point into `error`'s rest.
bool read_with_entry(const usage_log::log_entry& error, const usage_log::log_entry& entry, compiler_error& out);

// `digits` (decimal) as a number is written: without its leading zeros, "0" for zeros only.
std::string_view decimal_number(std::string_view digits);

// A compiler-error line longer than this is no line orvik writes (its directory and file are
// paths, its message is cut at 200 bytes): it is an orphan at once, and no host keeps more.
inline constexpr std::size_t k_max_error_line = 64 * 1024;

// Called with each compiler-error line that no entry reads with it: an "orphan error".
using orphan_handler = std::function<void(const usage_log::log_entry& orphan)>;

// The compiler-error lines waiting for the next entry of their host.
struct pending_errors {
  struct waiting {
    std::string text;            // the line's fields, copied from the line read
    usage_log::log_entry entry;  // its views point into `text`
    bool held = false;
  };
  text_index hosts;  // by host name, "" for the lines of plain logs
  // By number in `hosts`. A deque: a new host must not move the lines waiting, whose views point
  // into their own text (a short one held inside the string itself).
  std::deque<waiting> by_host;
  std::size_t held = 0;  // lines waiting
  compiler_error read;   // the latest line read with its entry
};

// `take_entry` for an entry that is a compiler-error line or comes when a line waits.
const compiler_error* take_waited_entry(pending_errors& p, const usage_log::log_entry& e, const orphan_handler& orphan);

// Takes the entries in log order. A compiler-error line waits for the next entry of its host (one
// that waited there already is an orphan); returns nullptr. Any other entry takes the line its host
// has waiting, if any: returns what the line says when the two read together (valid until the next
// call), else nullptr, the line an orphan.
inline const compiler_error* take_entry(pending_errors& p, const usage_log::log_entry& e,
                                        const orphan_handler& orphan) {
  // A log without compiler-error lines pays this test per entry.
  if (p.held == 0 && e.kind != usage_log::entry_kind::compiler_error) return nullptr;
  return take_waited_entry(p, e, orphan);
}

// At the end of a log: every line still waiting is an orphan, since the entry written with a line
// is in the same file.
void finish_log(pending_errors& p, const orphan_handler& orphan);

}  // namespace report
