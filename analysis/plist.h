#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>

namespace analysis {

// An immutable singly linked list whose copies share their cells: pushing or
// popping makes a new list in O(1) and never changes the lists it starts from.
template <typename T>
class plist {
  struct cell;

 public:
  // The empty list.
  plist() = default;

  // True when the list has no element.
  bool empty() const { return first_ == nullptr; }

  // Number of elements, in O(1).
  std::size_t size() const { return first_ ? first_->size : 0; }

  // The first element; the list must not be empty.
  const T& front() const { return first_->head; }

  // The list with `value` in front of this one.
  plist push(T value) const {
    plist result;
    result.first_ = std::make_shared<cell>(std::move(value), first_, size() + 1);
    return result;
  }

  // The list without its first element; the list must not be empty.
  plist pop() const {
    plist result;
    result.first_ = first_->tail;
    return result;
  }

  // Forward iteration from the first element.
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    iterator() = default;
    explicit iterator(const cell* c) : cell_(c) {}
    const T& operator*() const { return cell_->head; }
    iterator& operator++() {
      cell_ = cell_->tail.get();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator& other) const { return cell_ == other.cell_; }

   private:
    const cell* cell_ = nullptr;
  };
  iterator begin() const { return iterator(first_.get()); }
  iterator end() const { return iterator(nullptr); }

 private:
  struct cell {
    cell(T h, std::shared_ptr<cell> t, std::size_t n) : head(std::move(h)), tail(std::move(t)), size(n) {}
    cell(const cell&) = delete;
    cell& operator=(const cell&) = delete;
    // Letting each cell release the next one would recurse once per cell and
    // overflow the stack on a chain of a million; walk the chain instead, for
    // as long as this list is the only owner of the next cell.
    ~cell() {
      std::shared_ptr<cell> next = std::move(tail);
      while (next && next.use_count() == 1) next = std::move(next->tail);
    }

    T head;
    std::shared_ptr<cell> tail;  // never changed after construction but in ~cell
    std::size_t size;
  };

  std::shared_ptr<cell> first_;
};

}  // namespace analysis
