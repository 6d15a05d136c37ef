#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/escape.h"
#include "usage_log/cut.h"
#include "usage_log/format.h"

// The writers of each kind of line (format.h). Each field is escaped as it is put in its place and
// the separators around it are written raw, so that a field can never end the line, end a field or
// forge another entry.

namespace usage_log {

// `field` as the log spells it: its control bytes and its '#' escaped.
inline std::string escape_field(std::string_view field) { return base::escape_log_field(field, k_field_end); }

// The run record: "time_offset#date_stamp#group#login#uid#", each field escaped.
std::string run_record(std::int64_t time_offset, std::string_view date_stamp, std::string_view group,
                       std::string_view login, long long uid);

// The part of a build entry before its actors: "<record> compile <directory>/<source_name> (<size> bytes) ",
// the directory and the source's name escaped.
std::string build_entry_head(std::string_view record, std::string_view directory, std::string_view source_name,
                             long long source_size);

// What ends a build entry: " .. " and the outcome of exit status `status`.
std::string entry_tail(int status);

// A fault line without its line end: "<record> regle <rule> <directory>/<source_name>
// (<source_size> bytes) <line>:<column>", the directory and the source's name escaped; cut as
// format.h says when longer than `max_text`.
std::string fault_entry(std::string_view record, int rule, std::string_view directory, std::string_view source_name,
                        long long source_size, std::int64_t line, std::int64_t column,
                        std::size_t max_text = std::string::npos);

// What a compiler-error line tells: the compiler's first error, its position as the compiler
// printed it, and how many error lines the compile printed.
struct compiler_error {
  std::string_view file, line, column;
  std::uint64_t count = 0;
  std::string_view message;
};

// A compiler-error line without its line end: `head` (a build entry's head, as build_entry_head
// makes it, cut or not) with " erreur " for " compile ", then "<file>:<line>:<column> <count>
// <message>", each field escaped, the message cut after k_compiler_message_bytes as the log spells
// it. When the line would be longer than `max_text`, its file is cut to its start, followed by
// " ...", as far as needed; the head is never cut here.
std::string compiler_error_entry(std::string_view head, const compiler_error& error,
                                 std::size_t max_text = std::string::npos);

// The longest head with which the compiler-error line of `error` fits in `max_text`, its file cut
// to nothing.
std::size_t compiler_error_head_room(const compiler_error& error, std::size_t max_text);

// The text of refusal `kind` with its `detail` as the student sees it: the refusal's text, the
// detail, and for a source name the end of its sentence.
std::string refusal_text(refusal kind, std::string_view detail = {});

// The same text as the log spells it: the detail escaped as a field, and cut as format.h says
// when longer than `max_text`.
std::string refusal_entry(refusal kind, std::string_view detail = {}, std::size_t max_text = std::string::npos);

// One line of the usage log: `text` with its control bytes escaped, then a line end. The writers
// escape their fields already; this keeps any other text to one line.
std::string log_line(std::string_view text);

// A build entry's text made of `head` (up to the actors, escaped, as build_entry_head makes it),
// the names of `names` (any range of string_view, escaped) joined by ", ", and `tail` (" .. " and
// the outcome). When it would be longer than `max_text`, it is cut as format.h says: the list after
// the last whole name that fits, followed by " ...", then the fields of the head.
template <typename Names>
std::string cut_build_entry(std::string_view head, const Names& names, std::string_view tail, std::size_t max_text);

// The whole build entry as one log line: `head` and the actors `names` (any range of
// string_view), " .. ", the outcome of exit status `status`, control bytes escaped, and a line end;
// cut as `cut_build_entry` cuts it when longer than `max_text`.
template <typename Names>
std::string build_entry(std::string_view head, const Names& names, int status,
                        std::size_t max_text = std::string::npos);

// The compiler-error line of `error` and the build entry of `head`, `names` and `status` that
// follows it, as two log lines in one text. Each is cut to `max_text` as format.h says: the build
// entry as build_entry cuts it, then the error line's file; when the error line still does not
// fit, the head both share is cut further and the entry keeps no actor. Both lines thus keep the
// same login, directory and source, which is how a reader pairs them.
template <typename Names>
std::string compiler_error_and_build_entry(std::string_view head, const compiler_error& error, const Names& names,
                                           int status, std::size_t max_text = std::string::npos);

}  // namespace usage_log

namespace usage_log {
namespace detail {

// Calls `take`(name, separator size) for each name of `names` as the log spells it, in order,
// while `take` returns true; a name with a control byte or a '#' is escaped for the call.
template <typename Names, typename Take>
void for_each_logged_name(const Names& names, Take take) {
  bool first = true;
  for (const auto& raw : names) {
    const std::string_view name = raw;
    const std::size_t separator = first ? 0 : k_actor_separator.size();
    first = false;
    // Actor names are identifiers: a copy is made only for one that holds a byte to escape.
    if (base::log_field_needs_escape(name, k_field_end)) {
      if (!take(std::string_view(escape_field(name)), separator)) return;
    } else if (!take(name, separator)) {
      return;
    }
  }
}

// cut_build_entry, which also sets `kept_head` to the size of the head the entry begins with,
// whole or cut.
template <typename Names>
std::string cut_build_entry(std::string_view head, const Names& names, std::string_view tail, std::size_t max_text,
                            std::size_t& kept_head);

}  // namespace detail

template <typename Names>
std::string cut_build_entry(std::string_view head, const Names& names, std::string_view tail,
                            const std::size_t max_text) {
  std::size_t kept_head = 0;
  return detail::cut_build_entry(head, names, tail, max_text, kept_head);
}

template <typename Names>
std::string detail::cut_build_entry(std::string_view head, const Names& names, std::string_view tail,
                                    const std::size_t max_text, std::size_t& kept_head) {
  // The names are walked only as far as the limit: a huge list that does not fit costs its
  // first few names, and a list that fits is measured before it is copied once.
  std::size_t length = head.size() + tail.size();
  bool fits = length <= max_text;
  if (fits) {
    detail::for_each_logged_name(names, [&](std::string_view name, std::size_t separator) {
      length += separator + name.size();
      return fits = length <= max_text;
    });
  }
  std::string entry;
  if (fits) {
    // Room for the line end that the log adds, so that a long entry is never copied again.
    entry.reserve(length + 1);
    entry = head;
    detail::for_each_logged_name(names, [&](std::string_view name, std::size_t separator) {
      if (separator != 0) entry += k_actor_separator;
      entry += name;
      return true;
    });
  } else {
    // Whole names only, and room for the " ..." that says the list goes on; when not even the
    // head fits with it, no name is kept and the head's fields are cut.
    const std::size_t more = names.begin() == names.end() ? 0 : k_more.size();
    length = head.size() + tail.size() + more;
    if (length <= max_text) {
      entry = head;
      detail::for_each_logged_name(names, [&](std::string_view name, std::size_t separator) {
        if (length + separator + name.size() > max_text) return false;
        if (separator != 0) entry += k_actor_separator;
        entry += name;
        length += separator + name.size();
        return true;
      });
    } else {
      entry = fit_pieces(head_pieces(head), max_text > tail.size() + more ? max_text - tail.size() - more : 0);
      kept_head = entry.size();
      if (more != 0) entry += k_more;
      entry += tail;
      return entry;
    }
    if (more != 0) entry += k_more;
  }
  kept_head = head.size();
  entry += tail;
  return entry;
}

template <typename Names>
std::string build_entry(std::string_view head, const Names& names, const int status, const std::size_t max_text) {
  // Escaped piece by piece, so that the cut measures the line as it is written.
  std::string line = cut_build_entry(base::escape_log_text(head), names, entry_tail(status), max_text);
  line += '\n';
  return line;
}

template <typename Names>
std::string compiler_error_and_build_entry(std::string_view head, const compiler_error& error, const Names& names,
                                           const int status, const std::size_t max_text) {
  const std::string logged_head = base::escape_log_text(head);
  const std::string tail = entry_tail(status);
  std::size_t kept_head = 0;
  std::string entry = detail::cut_build_entry(logged_head, names, tail, max_text, kept_head);
  std::string text;
  const std::size_t room = compiler_error_head_room(error, max_text);
  if (kept_head <= room) {
    text = compiler_error_entry(std::string_view(entry).substr(0, kept_head), error, max_text);
  } else {
    // Even the error line's file cut to nothing leaves it too long: both lines get the head cut
    // to fit both, and the entry, cut in its head, keeps no actor, as any entry whose head is cut.
    const std::size_t more = names.begin() == names.end() ? 0 : k_more.size();
    const std::size_t entry_room = max_text > tail.size() + more ? max_text - tail.size() - more : 0;
    const std::string head_cut = fit_pieces(head_pieces(logged_head), std::min(room, entry_room));
    text = compiler_error_entry(head_cut, error, max_text);
    entry = head_cut;
    if (more != 0) entry += k_more;
    entry += tail;
  }
  text += '\n';
  text += entry;
  text += '\n';
  return text;
}

}  // namespace usage_log
