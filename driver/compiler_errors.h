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

// What the reader keeps between reads. It allocates nothing: it runs in the middle of the copy,
// between a read and the next, where a failure would leave the compiler unwaited for.
struct compiler_error_reader {
  std::array<char, k_error_line_bytes> line{};  // the start of the line being read
  std::size_t line_size = 0;
  std::uint64_t count = 0;                       // error lines read (GNAT spreads one error over several)
  std::array<char, k_error_line_bytes> first{};  // the first error line's start
  std::size_t first_size = 0;
};

// Reads the next bytes of the compiler's standard error.
void read_errors(compiler_error_reader& reader, std::string_view bytes) noexcept;

// The output has ended: a last line without its line end is read as a line.
void end_errors(compiler_error_reader& reader) noexcept;

// The first error line, with the count, as the usage log takes it, viewing the reader's own copy of
// the line; empty fields while the count is 0.
usage_log::compiler_error first_error(const compiler_error_reader& reader);

}  // namespace driver
