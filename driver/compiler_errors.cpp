#include "driver/compiler_errors.h"

#include <algorithm>
#include <cstring>

#include "base/ascii.h"

namespace driver {
namespace {

constexpr std::string_view k_error_word = "error: ";

// What the older form's message begins with when the line is no error.
constexpr std::string_view k_not_errors[] = {"warning:", "info:", "low warning:", "style:", "(style)"};

// The length of the run of 1 to k_position_digits digits at `at`, else 0.
std::size_t digits_at(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && base::is_digit(text[end])) ++end;
  const std::size_t length = end - at;
  return length <= k_position_digits ? length : 0;
}

}  // namespace

bool read_error_line(std::string_view text, error_line& out) {
  // The position is the first ":LINE:COLUMN: " after a file name of at least one byte: a message
  // may quote other positions ("declared at q.ads:3:4"), and a file name holding such a run would
  // be no file a student makes.
  for (std::size_t colon = text.find(':', 1); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
    const std::size_t line = colon + 1;
    const std::size_t line_size = digits_at(text, line);
    if (line_size == 0 || line + line_size >= text.size() || text[line + line_size] != ':') continue;
    const std::size_t column = line + line_size + 1;
    const std::size_t column_size = digits_at(text, column);
    if (column_size == 0 || text.substr(column + column_size, 2) != ": ") continue;
    std::string_view message = text.substr(column + column_size + 2);
    if (message.starts_with(k_error_word)) {
      message.remove_prefix(k_error_word.size());
    } else if (std::any_of(std::begin(k_not_errors), std::end(k_not_errors),
                           [&](std::string_view word) { return message.starts_with(word); })) {
      return false;
    }
    out = {text.substr(0, colon), text.substr(line, line_size), text.substr(column, column_size), message};
    return true;
  }
  return false;
}

namespace {

void end_line(compiler_error_reader& reader) noexcept {
  error_line error;
  if (read_error_line(std::string_view(reader.line.data(), reader.line_size), error)) {
    if (reader.count == 0) {
      std::memcpy(reader.first.data(), reader.line.data(), reader.line_size);
      reader.first_size = reader.line_size;
    }
    ++reader.count;
  }
  reader.line_size = 0;
}

}  // namespace

void read_errors(compiler_error_reader& reader, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    const std::size_t end =
        found == nullptr ? bytes.size() : static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    // Only the start of a line is kept; the rest of a long one is passed over.
    const std::size_t kept = std::min(end, reader.line.size() - reader.line_size);
    std::memcpy(reader.line.data() + reader.line_size, bytes.data(), kept);
    reader.line_size += kept;
    if (found == nullptr) return;
    end_line(reader);
    bytes.remove_prefix(end + 1);
  }
}

void end_errors(compiler_error_reader& reader) noexcept {
  // Bytes after the last line end are a line too; a line is never empty once a byte came.
  if (reader.line_size > 0) end_line(reader);
}

usage_log::compiler_error first_error(const compiler_error_reader& reader) {
  // The kept line is read again: it is the one that was read as the first error.
  error_line error;
  if (reader.count == 0 || !read_error_line(std::string_view(reader.first.data(), reader.first_size), error)) return {};
  return {
      .file = error.file, .line = error.line, .column = error.column, .count = reader.count, .message = error.message};
}

}  // namespace driver
