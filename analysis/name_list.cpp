#include "analysis/name_list.h"

#include <algorithm>

namespace analysis {

name_list::name_list(const std::initializer_list<std::string_view> names) {
  for (const std::string_view name : names) push_back(name);
}

void name_list::push_back(const std::string_view name) {
  // One reservation covers both appends, so a failed allocation leaves the list as it was.
  bytes_.reserve(bytes_.size() + name.size() + 1);
  bytes_ += name;
  bytes_ += ' ';
  ++count_;
}

std::string_view name_list::back() const {
  const std::string_view names(bytes_.data(), bytes_.size() - 1);
  const std::size_t blank = names.rfind(' ');
  return blank == std::string_view::npos ? names : names.substr(blank + 1);
}

void name_list::pop_back() {
  bytes_.resize(bytes_.size() - back().size() - 1);
  --count_;
}

void name_list::cut_at_dot_and_reverse() {
  // Cut first, moving each name to the front as far as the cuts have made room.
  auto kept = bytes_.begin();
  for (auto at = bytes_.begin(); at != bytes_.end();) {
    const auto blank = std::find(at, bytes_.end(), ' ');
    const auto end = std::find(at, blank, '.');
    kept = kept == at ? end : std::copy(at, end, kept);
    *kept++ = ' ';
    at = blank + 1;
  }
  bytes_.erase(kept, bytes_.end());
  // Turning the whole text around reverses the names' order and each name's bytes; turning each
  // name around again leaves only the order reversed. The last blank stays where it is.
  if (bytes_.empty()) return;
  std::reverse(bytes_.begin(), bytes_.end() - 1);
  for (auto first = bytes_.begin(); first != bytes_.end();) {
    const auto last = std::find(first, bytes_.end(), ' ');
    std::reverse(first, last);
    first = last + 1;
  }
}

void name_list::lower_case() {
  for (char& c : bytes_)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

}  // namespace analysis
