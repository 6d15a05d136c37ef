#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "usage_log/write.h"

// The error lines in what the compiler writes on its standard error, read as the bytes come:
// GNAT's "FILE:LINE:COLUMN: error: MESSAGE", and the older "FILE:LINE:COLUMN: MESSAGE" whose
// message is not a warning, an info or a style note. The reader keeps one line's start and the
// first error, so however much the compiler writes, its memory stays the same.

namespace driver {

// How much of each line is looked at; the rest of a longer line is skipped.
inline constexpr std::size_t k_error_line_bytes = 4096;

// Longest LINE or COLUMN taken as a position: ten digits hold any line a compiler counts, and a
// longer run of digits is no position a compiler printed.
inline constexpr std::size_t k_position_digits = 10;

// The parts of one error line, as the compiler printed them; nothing when `line` is not one.
struct error_line {
  std::string_view file, line, column, message;
};
bool read_error_line(std::string_view text, error_line& out);

// The reader allocates nothing: it runs in the middle of the copy, between a read and the next,
// where a failure would leave the compiler unwaited for.
class compiler_error_reader {
 public:
  // Reads the next bytes of the compiler's standard error.
  void read(std::string_view bytes) noexcept;
  // The output has ended: a last line without its line end is read as a line.
  void end() noexcept;

  // How many error lines were read (GNAT spreads one error over several).
  std::uint64_t count() const { return count_; }
  // The first error line, with `count()`, as the usage log takes it, viewing the reader's own
  // copy of the line; empty fields while count() is 0.
  usage_log::compiler_error first() const;

 private:
  void end_line() noexcept;

  std::array<char, k_error_line_bytes> line_{};
  std::size_t line_size_ = 0;
  std::uint64_t count_ = 0;
  std::array<char, k_error_line_bytes> first_{};
  std::size_t first_size_ = 0;
};

}  // namespace driver
