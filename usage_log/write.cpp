#include "usage_log/write.h"

namespace usage_log {

std::string run_record(std::int64_t time_offset, std::string_view date_stamp, std::string_view group,
                       std::string_view login, long long uid) {
  std::string record = std::to_string(time_offset);
  for (const std::string_view field : {date_stamp, group, login}) {
    record += k_field_end;
    record += field;
  }
  record += k_field_end;
  record += std::to_string(uid);
  record += k_field_end;
  return record;
}

namespace {

// Appends to `entry` the source as the log names it: "<directory>/<source_name> (<size> bytes) ".
void append_source(std::string& entry, std::string_view directory, std::string_view source_name,
                   long long source_size) {
  entry += directory;
  entry += '/';
  entry += source_name;
  entry += " (";
  entry += std::to_string(source_size);
  entry += k_size_end;
}

}  // namespace

std::string build_entry_head(std::string_view record, std::string_view directory, std::string_view source_name,
                             long long source_size) {
  std::string head(record);
  head += k_build_word;
  append_source(head, directory, source_name, source_size);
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
                        long long source_size, std::int64_t line, std::int64_t column) {
  std::string entry(record);
  entry += k_fault_word;
  entry += std::to_string(rule);
  entry += ' ';
  append_source(entry, directory, source_name, source_size);
  entry += std::to_string(line);
  entry += ':';
  entry += std::to_string(column);
  return entry;
}

std::string refusal_text(const refusal kind, std::string_view detail) {
  std::string text(k_refusals[static_cast<std::size_t>(kind)]);
  text += detail;
  if (kind == refusal::source_name) text += k_source_name_end;
  return text;
}

std::string log_line(std::string_view text) {
  // A login or a directory holding a line end must not split the line or forge another one.
  std::string line = base::escape_log_text(text);
  line += '\n';
  return line;
}

}  // namespace usage_log
