#pragma once

// Immutable values shared between copies, for the checker's records: copying one costs O(1) and
// changes nothing that other copies see. The reference counts are plain integers, not atomics:
// the analysis runs on one thread, and a scan copies records several times per token.

#include <cstddef>
#include <iterator>
#include <utility>

namespace analysis {

// An immutable value of type T, or none, shared by all copies of the handle.
template <typename T>
class shared_value {
 public:
  // No value.
  shared_value() = default;
  // A new shared copy of `value`.
  explicit shared_value(T value) : box_(new box{std::move(value), 1}) {}
  shared_value(const shared_value& other) : box_(other.box_) {
    if (box_) ++box_->refs;
  }
  shared_value(shared_value&& other) noexcept : box_(std::exchange(other.box_, nullptr)) {}
  shared_value& operator=(shared_value other) noexcept {
    std::swap(box_, other.box_);
    return *this;
  }
  ~shared_value() {
    if (box_ && --box_->refs == 0) delete box_;
  }

  // Whether there is a value.
  explicit operator bool() const { return box_ != nullptr; }
  // The value; there must be one.
  const T& operator*() const { return box_->value; }
  const T* operator->() const { return &box_->value; }

 private:
  struct box {
    T value;
    std::size_t refs;
  };
  box* box_ = nullptr;
};

// An immutable singly linked list whose copies share their cells: pushing or popping makes a new
// list in O(1) and never changes the lists it starts from.
template <typename T>
class plist {
  struct cell {
    T head;
    cell* tail;  // owns one reference to it
    std::size_t size;
    std::size_t refs;
  };

 public:
  // The empty list.
  plist() = default;
  plist(const plist& other) : first_(other.first_) { retain(first_); }
  plist(plist&& other) noexcept : first_(std::exchange(other.first_, nullptr)) {}
  plist& operator=(plist other) noexcept {
    std::swap(first_, other.first_);
    return *this;
  }
  ~plist() { release(first_); }

  // True when the list has no element.
  bool empty() const { return first_ == nullptr; }

  // Number of elements, in O(1).
  std::size_t size() const { return first_ ? first_->size : 0; }

  // The first element; the list must not be empty.
  const T& front() const { return first_->head; }

  // The list with `value` in front of this one.
  plist push(T value) const {
    plist result;
    result.first_ = new cell{std::move(value), first_, size() + 1, 1};
    retain(first_);
    return result;
  }

  // The list without its first element; the list must not be empty.
  plist pop() const {
    plist result;
    result.first_ = first_->tail;
    retain(result.first_);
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
    const T* operator->() const { return &cell_->head; }
    iterator& operator++() {
      cell_ = cell_->tail;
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
  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(nullptr); }

 private:
  static void retain(cell* c) {
    if (c) ++c->refs;
  }
  // Releasing a cell releases its tail: done in a loop, not by recursion, so that a chain of a
  // million cells does not take a million stack frames.
  static void release(cell* c) {
    while (c && --c->refs == 0) {
      cell* const next = c->tail;
      delete c;
      c = next;
    }
  }

  cell* first_ = nullptr;
};

}  // namespace analysis
