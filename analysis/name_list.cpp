#include "analysis/name_list.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "analysis/word64.h"
#include "base/ascii.h"

namespace analysis {

namespace {

// Reverses the bytes of [first, last), eight at a time from both ends.
void reverse_bytes(char* first, char* last) {
  if constexpr (word64::k_little_endian) {
    while (last - first >= 16) {
      const std::uint64_t front = __builtin_bswap64(word64::load(first));
      const std::uint64_t back = __builtin_bswap64(word64::load(last - 8));
      std::memcpy(first, &back, sizeof back);
      std::memcpy(last - 8, &front, sizeof front);
      first += 8;
      last -= 8;
    }
  }
  std::reverse(first, last);
}

}  // namespace

name_list::name_list(const std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) push_back(name);
}

name_list::name_list(const name_list& other) : size_(other.size_), capacity_(other.size_), count_(other.count_) {
  if (size_ == 0) return;
  data_ = static_cast<char*>(std::malloc(size_));
  if (data_ == nullptr) throw std::bad_alloc();
  std::memcpy(data_, other.data_, size_);
}

name_list::name_list(name_list&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      count_(std::exchange(other.count_, 0)) {}

name_list& name_list::operator=(name_list other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  std::swap(capacity_, other.capacity_);
  std::swap(count_, other.count_);
  return *this;
}

name_list::~name_list() { std::free(data_); }

void name_list::push_back(const std::string_view name) {
  const std::size_t needed = size_ + name.size() + 1;
  if (needed > capacity_) {
    // A failed growth leaves the list as it was.
    const std::size_t capacity = std::max({needed, 2 * capacity_, std::size_t{64}});
    char* const data = static_cast<char*>(std::realloc(data_, capacity));
    if (data == nullptr) throw std::bad_alloc();
    data_ = data;
    capacity_ = capacity;
  }
  std::memcpy(data_ + size_, name.data(), name.size());
  data_[needed - 1] = ' ';
  size_ = needed;
  ++count_;
}

std::string_view name_list::back() const {
  const std::string_view names(data_, size_ - 1);
  const std::size_t blank = names.rfind(' ');
  return blank == std::string_view::npos ? names : names.substr(blank + 1);
}

void name_list::pop_back() {
  size_ -= back().size() + 1;
  --count_;
}

void name_list::cut_at_dot_and_reverse() {
  if (size_ == 0) return;
  char* const first = data_;
  char* const last = first + size_;
  // Cut first, moving each name to the front as far as the cuts have made room; the names before
  // the first dot stay where they are.
  if (const std::size_t dot = text().find('.'); dot != std::string_view::npos) {
    const std::size_t blank_before = text().rfind(' ', dot);
    char* kept = first + (blank_before == std::string_view::npos ? 0 : blank_before + 1);
    for (const char* at = kept; at != last;) {
      const char* end = at;
      while (*end != ' ' && *end != '.') ++end;
      const char* blank = end;
      while (*blank != ' ') ++blank;
      std::memmove(kept, at, static_cast<std::size_t>(end - at));
      kept += end - at;
      *kept++ = ' ';
      at = blank + 1;
    }
    size_ = static_cast<std::size_t>(kept - first);
  }
  // Turning the whole text around reverses the names' order and each name's bytes; turning each
  // name around again leaves only the order reversed. The last blank stays where it is.
  char* const end = data_ + size_ - 1;
  reverse_bytes(data_, end);
  for (char* name = data_; name < end;) {
    char* blank = name;
    if constexpr (word64::k_little_endian) {
      // A name of up to seven bytes, with its blank, within eight bytes of the text: turned
      // around in one word, the bytes after the blank written back as they were.
      if (end + 1 - name >= 8) {
        const std::uint64_t x = word64::load(name);
        if (const std::uint64_t blanks = word64::bytes_between(x, ' ', ' '); blanks != 0) {
          const std::size_t length = word64::first_marked(blanks);
          const std::uint64_t kept = ~std::uint64_t{0} << (8 * length);
          const std::uint64_t turned = length == 0 ? 0 : __builtin_bswap64(x) >> (64 - 8 * length);
          const std::uint64_t y = (x & kept) | turned;
          std::memcpy(name, &y, sizeof y);
          name += length + 1;
          continue;
        }
      }
    }
    while (*blank != ' ') ++blank;
    std::reverse(name, blank);
    name = blank + 1;
  }
}

std::string_view name_list::join_in_place(const std::string_view head, const std::string_view separator,
                                          const std::string_view tail) {
  const std::size_t names = size_ - count_;  // the bytes of the names alone
  const std::size_t joined = names + (count_ == 0 ? 0 : separator.size() * (count_ - 1));
  const std::size_t total = head.size() + joined + tail.size();
  if (total > capacity_) {
    char* const data = static_cast<char*>(std::realloc(data_, total));
    if (data == nullptr) throw std::bad_alloc();
    data_ = data;
    capacity_ = total;
  }
  // From the last byte to the first, each byte moved to its place, which is never before where it
  // was: the names are shifted by the head and the separators, so a byte is read before anything
  // is written over it. The blank after the last name is dropped; every other blank becomes a
  // separator.
  std::size_t to = head.size() + joined;
  for (std::size_t from = size_ - (count_ == 0 ? 0 : 1); from-- > 0;) {
    if (const char c = data_[from]; c != ' ') {
      data_[--to] = c;
    } else {
      to -= separator.size();
      std::memmove(data_ + to, separator.data(), separator.size());
    }
  }
  std::memcpy(data_, head.data(), head.size());
  std::memcpy(data_ + head.size() + joined, tail.data(), tail.size());
  size_ = total;
  count_ = 0;
  return text();
}

void name_list::lower_case() {
  for (char& c : std::span(data_, size_)) c = base::ascii_lower(c);
}

}  // namespace analysis
