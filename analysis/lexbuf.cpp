#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "analysis/lexer.h"

namespace analysis {

namespace {

// Fills the padding after the bytes read with line feeds, which end every run the lexer scans.
void end_input(lexbuf& buf) { std::memset(buf.data.get() + buf.limit, '\n', k_lexbuf_padding); }

}  // namespace

lexbuf make_lexbuf(byte_source source, const std::size_t chunk_size) {
  lexbuf buf;
  buf.source = std::move(source);
  buf.chunk_size = std::max<std::size_t>(chunk_size, 1);
  buf.capacity = 2 * buf.chunk_size;
  buf.data = std::make_unique_for_overwrite<char[]>(buf.capacity + k_lexbuf_padding);
  end_input(buf);
  return buf;
}

namespace {

// Makes room for one chunk after the kept bytes (those from the last match's start). The bytes are
// slid to the front only while they fill at most half of what remains after a chunk; otherwise the
// buffer doubles. Either way at least half the buffer is free afterwards, so every byte is moved a
// bounded number of times on average, however long a match grows and however short the reads are.
void make_room(lexbuf& buf) {
  const std::size_t kept = buf.limit - buf.token_begin;
  if (kept + buf.chunk_size <= buf.capacity / 2) {
    std::memmove(buf.data.get(), buf.data.get() + buf.token_begin, kept);
  } else {
    const std::size_t capacity = std::max(2 * buf.capacity, 2 * (kept + buf.chunk_size));
    auto data = std::make_unique_for_overwrite<char[]>(capacity + k_lexbuf_padding);
    std::memcpy(data.get(), buf.data.get() + buf.token_begin, kept);
    buf.data = std::move(data);
    buf.capacity = capacity;
  }
  buf.token_end -= buf.token_begin;
  buf.limit = kept;
  end_input(buf);
  buf.token_begin = 0;
}

}  // namespace

bool refill(lexbuf& buf) {
  if (buf.at_end) return false;
  if (buf.capacity - buf.limit < buf.chunk_size) make_room(buf);
  const std::size_t n = buf.source(buf.data.get() + buf.limit, buf.chunk_size);
  if (n > buf.chunk_size) throw std::length_error("byte source overran its buffer");
  buf.limit += n;
  end_input(buf);
  // Sources are not asked again once they have reported the end.
  if (n == 0) buf.at_end = true;
  return n != 0;
}

}  // namespace analysis
