#include "usage_log/write.h"

namespace usage_log {

std::string run_record(std::int64_t time_offset, std::string_view date_stamp, std::string_view group,
                       std::string_view login, long long uid) {
  std::string record = std::to_string(time_offset);
  for (const std::string_view field : {date_stamp, group, login}) {
    record += k_field_end;
    record += escape_field(field);
  }
  record += k_field_end;
  record += std::to_string(uid);
  record += k_field_end;
  return record;
}

namespace {

// " (<size> bytes) ": what follows the source's name.
std::string size_text(long long source_size) {
  std::string text = " (";
  text += std::to_string(source_size);
  text += k_size_end;
  return text;
}

}  // namespace

std::string build_entry_head(std::string_view record, std::string_view directory, std::string_view source_name,
                             long long source_size) {
  std::string head(record);
  head += k_build_word;
  head += escape_field(directory);
  head += '/';
  head += escape_field(source_name);
  head += size_text(source_size);
  return head;
}

std::string entry_tail(const int status) {
  std::string tail(k_half_end);
  if (status == 0) {
    tail += k_ok;
  } else {
    tail += k_error;
    tail += std::to_string(status);
  }
  return tail;
}

std::string fault_entry(std::string_view record, int rule, std::string_view directory, std::string_view source_name,
                        long long source_size, std::int64_t line, std::int64_t column, const std::size_t max_text) {
  const std::string rule_text = std::string(k_fault_word) + std::to_string(rule) + ' ';
  const std::string position = size_text(source_size) + std::to_string(line) + ':' + std::to_string(column);
  const std::string logged_directory = escape_field(directory), logged_source = escape_field(source_name);
  line_pieces pieces = record_pieces(record);
  const std::string before_directory = std::string(pieces.before_directory) + rule_text;
  pieces.before_directory = before_directory;
  pieces.directory = logged_directory;
  pieces.before_source = "/";
  pieces.source = logged_source;
  pieces.after_source = position;
  return fit_pieces(pieces, max_text);
}

namespace {

// What follows a compiler-error line's file: ":<line>:<column> <count> <message>", each field
// escaped, the message cut after k_compiler_message_bytes as the log spells it, so that a cut
// never splits an escape.
std::string compiler_error_rest(const compiler_error& error) {
  std::string rest(1, ':');
  rest += escape_field(error.line);
  rest += ':';
  rest += escape_field(error.column);
  rest += ' ';
  rest += std::to_string(error.count);
  rest += ' ';
  const std::string message = escape_field(error.message);
  if (message.size() <= k_compiler_message_bytes) {
    rest += message;
  } else {
    rest += whole_start(message, k_compiler_message_bytes);
    rest += k_more;
  }
  return rest;
}

// How much shorter a compiler-error line's word is than a build entry's.
constexpr std::size_t k_word_saving = k_build_word.size() - k_compiler_error_word.size();
static_assert(k_build_word.size() >= k_compiler_error_word.size());

}  // namespace

std::string compiler_error_entry(std::string_view head, const compiler_error& error, const std::size_t max_text) {
  // No field holds a '#': the first "# compile " ends the head's run record.
  std::string line;
  const std::size_t anchor = head.find(k_build_anchor);
  if (anchor == std::string_view::npos) {
    line = head;
  } else {
    line = head.substr(0, anchor + 1);
    line += k_compiler_error_word;
    line += head.substr(anchor + k_build_anchor.size());
  }
  const std::string rest = compiler_error_rest(error);
  const std::string file = escape_field(error.file);
  const std::size_t used = line.size() + rest.size();
  if (max_text == std::string::npos || used + file.size() <= max_text) {
    line += file;
  } else {
    const std::size_t room = max_text > used + k_more.size() ? max_text - used - k_more.size() : 0;
    line += whole_start(file, room);
    line += k_more;
  }
  line += rest;
  return line;
}

std::size_t compiler_error_head_room(const compiler_error& error, const std::size_t max_text) {
  if (max_text == std::string::npos) return std::string::npos;
  // The head loses a byte to the word; the file cut to nothing leaves " ...".
  const std::size_t others = k_more.size() + compiler_error_rest(error).size();
  return max_text + k_word_saving > others ? max_text + k_word_saving - others : 0;
}

std::string refusal_text(const refusal kind, std::string_view detail) {
  std::string text(k_refusals[static_cast<std::size_t>(kind)]);
  text += detail;
  if (kind == refusal::source_name) text += k_source_name_end;
  return text;
}

std::string refusal_entry(const refusal kind, std::string_view detail, const std::size_t max_text) {
  // A directory is cut as a build entry's is; any other detail to its start.
  const std::string logged = escape_field(detail);
  line_pieces pieces{.before_login = k_refusals[static_cast<std::size_t>(kind)]};
  (kind == refusal::directory ? pieces.directory : pieces.source) = logged;
  if (kind == refusal::source_name) pieces.after_source = k_source_name_end;
  return fit_pieces(pieces, max_text);
}

std::string log_line(std::string_view text) {
  // A login or a directory holding a line end must not split the line or forge another one.
  std::string line = base::escape_log_text(text);
  line += '\n';
  return line;
}

}  // namespace usage_log
