#pragma once

// Bytes examined eight at a time: a 64-bit word loaded from memory gives, in the high bit of each
// of its bytes, whether that byte has some property. Long runs of names and letters then cost a
// few operations per eight bytes and no branch per byte.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace analysis::word64 {

inline constexpr std::uint64_t k_ones = 0x0101010101010101u;
inline constexpr std::uint64_t k_high = 0x8080808080808080u;

// Whether the first byte in memory is the lowest of a loaded word, as the scans below assume.
inline constexpr bool k_little_endian = std::endian::native == std::endian::little;

// The eight bytes at `p`.
inline std::uint64_t load(const void* const p) {
  std::uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// The bytes of `x` whose value lies in [lo, hi] (hi below 0x80), as high bits. Each byte is
// computed on its own seven low bits, so no carry crosses from one byte to the next.
constexpr std::uint64_t bytes_between(const std::uint64_t x, const std::uint8_t lo, const std::uint8_t hi) {
  const std::uint64_t low = x & ~k_high;
  const std::uint64_t at_most_hi = k_ones * (0x80u + hi) - low;
  const std::uint64_t at_least_lo = low + k_ones * (0x80u - lo);
  return at_most_hi & at_least_lo & ~x & k_high;
}

// The index of the first byte marked in `marks` (high bits, at least one set), in memory order.
inline std::size_t first_marked(const std::uint64_t marks) {
  return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
}

}  // namespace analysis::word64
