#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "analysis/word64.h"

namespace analysis {

// A list of names kept in one byte buffer, each name followed by a blank: a name costs its own
// bytes and one more, so a million names take little more than the text that named them.
// Names are identifiers as the lexer cuts them and never hold a blank. The buffer grows with
// realloc, which extends a large block in place or remaps it rather than copying it.
// Against standard containers in its place (bench_scan, 2026-12-13, 25,000,000 names in one clause):
// std::vector<std::string> took 3.6× the time and 19.9× the peak memory, a std::string buffer with a
// std::vector of offsets 1.8× and 6.2×, a std::string buffer alone 1.04× and 1.27×.
class name_list {
 public:
  // The empty list.
  name_list() = default;
  name_list(const name_list& other);
  name_list(name_list&& other) noexcept;
  name_list& operator=(name_list other) noexcept;
  ~name_list();
  // The list of `names`, in order; none may hold a blank.
  name_list(std::initializer_list<std::string_view> names);
  // The list of the names of `names` (any range of strings), in order.
  template <typename Range>
  explicit name_list(const Range& names) {
    for (const auto& name : names) push_back(name);
  }

  // Number of names.
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }

  // Adds `name` (no blank in it) after the last name.
  void push_back(std::string_view name);
  // The last name; the list must not be empty.
  std::string_view back() const;
  // Removes the last name; the list must not be empty.
  void pop_back();

  // Every name followed by one blank, in order: "Foo Ada " for Foo then Ada.
  std::string_view text() const { return {data_, size_}; }

  // Cuts every name before its first "." and turns the order around, in place.
  void cut_at_dot_and_reverse();
  // Turns the letters A to Z of every name into lower case, in place.
  void lower_case();

  // Replaces the names with one text made in the list's own buffer: `head`, the names joined by
  // `separator` (at least one byte), then `tail`; returns that text, which text() gives from then on. The list holds
  // no name afterwards and is not to be iterated. The names of a huge program are thus never
  // held twice.
  std::string_view join_in_place(std::string_view head, std::string_view separator, std::string_view tail);

  // Forward iteration over the names, each seen as a view into the list.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;

    iterator() = default;
    iterator(const char* at, const char* end) : at_(at), end_(end) {
      if (at_ != end_) measure();
    }
    std::string_view operator*() const { return {at_, length_}; }
    iterator& operator++() {
      at_ += length_ + 1;
      if (at_ != end_) measure();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    // The blank after every name ends the search, however many names there are; a short name
    // is measured in one word of eight bytes.
    void measure() {
      length_ = 0;
      if (word64::k_little_endian && end_ - at_ >= 8) {
        if (const std::uint64_t blanks = word64::bytes_between(word64::load(at_), ' ', ' '); blanks != 0) {
          length_ = word64::first_marked(blanks);
          return;
        }
      }
      while (at_[length_] != ' ') ++length_;
    }
    const char* at_ = nullptr;
    const char* end_ = nullptr;
    std::size_t length_ = 0;
  };
  iterator begin() const { return {data_, data_ + size_}; }
  iterator end() const { return {data_ + size_, data_ + size_}; }

  bool operator==(const name_list& other) const { return text() == other.text(); }

 private:
  char* data_ = nullptr;  // from malloc
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t count_ = 0;
};

}  // namespace analysis
