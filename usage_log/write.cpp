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
