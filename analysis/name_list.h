#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

namespace analysis {

// A list of names kept in one byte buffer, each name followed by a blank: a name costs its own
// bytes and one more, so a million names take little more than the text that named them.
// Names are identifiers as the lexer cuts them and never hold a blank.
class name_list {
 public:
  // The empty list.
  name_list() = default;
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
  std::string_view text() const { return bytes_; }

  // Cuts every name before its first "." and turns the order around, in place.
  void cut_at_dot_and_reverse();
  // Turns the letters A to Z of every name into lower case, in place.
  void lower_case();

  // Forward iteration over the names, each seen as a view into the list.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;

    iterator() = default;
    iterator(std::string_view rest) : rest_(rest) {}
    std::string_view operator*() const { return rest_.substr(0, rest_.find(' ')); }
    iterator& operator++() {
      rest_.remove_prefix(rest_.find(' ') + 1);
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator& other) const { return rest_.size() == other.rest_.size(); }

   private:
    std::string_view rest_;
  };
  iterator begin() const { return iterator(bytes_); }
  iterator end() const { return iterator(std::string_view(bytes_).substr(bytes_.size())); }

  bool operator==(const name_list& other) const { return bytes_ == other.bytes_; }

 private:
  std::string bytes_;
  std::size_t count_ = 0;
};

}  // namespace analysis
