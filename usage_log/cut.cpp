#include "usage_log/cut.h"

#include <array>
#include <optional>

#include "base/ascii.h"
#include "usage_log/format.h"

namespace usage_log {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Where the five '#' of a run record stand, when `text` begins with one: no field holds a '#',
// so they are the first five.
std::optional<std::array<std::size_t, 5>> record_ends(std::string_view text) {
  std::array<std::size_t, 5> ends{};
  std::size_t from = 0;
  for (std::size_t& end : ends) {
    end = text.find(k_field_end, from);
    if (end == npos) return std::nullopt;
    from = end + 1;
  }
  return ends;
}

// The bytes from `at` that must stay together: an escape sequence (a backslash and one of n t r b,
// or a backslash and three digits), or a byte and the UTF-8 continuation bytes after it.
std::size_t unit_size(std::string_view text, const std::size_t at) {
  if (text[at] == '\\') {
    const std::string_view rest = text.substr(at + 1);
    if (!rest.empty() && (rest[0] == 'n' || rest[0] == 't' || rest[0] == 'r' || rest[0] == 'b')) return 2;
    if (rest.size() >= 3 && base::is_digit(rest[0]) && base::is_digit(rest[1]) && base::is_digit(rest[2])) return 4;
    return 1;
  }
  std::size_t size = 1;
  while (at + size < text.size() && (static_cast<unsigned char>(text[at + size]) & 0xc0) == 0x80) ++size;
  return size;
}

// `room` less `used`, or 0.
std::size_t room_left(const std::size_t room, const std::size_t used) { return room > used ? room - used : 0; }

// `field` when it fits in `room`, else its longest whole start that leaves room for " ...", and " ...".
std::string cut_end(std::string_view field, const std::size_t room) {
  if (field.size() <= room) return std::string(field);
  std::string cut(whole_start(field, room_left(room, k_more.size())));
  cut += k_more;
  return cut;
}

// `directory` with whole components after its first taken out from the end of its middle until it
// fits in `room`, its last two components always kept; `k_directory_more` stands for them. As
// short as that makes it when it still does not fit; unchanged when no cut shortens it.
std::string cut_middle(std::string_view directory, const std::size_t room) {
  if (directory.size() <= room) return std::string(directory);
  const std::size_t first = directory.find_first_not_of('/');
  const std::size_t first_end = first == npos ? npos : directory.find('/', first);
  const std::size_t last = directory.rfind('/');
  if (first_end == npos || last <= first_end) return std::string(directory);
  const std::size_t kept_end = directory.rfind('/', last - 1);
  if (kept_end <= first_end) return std::string(directory);
  const std::string_view end = directory.substr(kept_end);
  // The longest start up to a '/' that fits, the first component at least.
  std::size_t start = kept_end;
  do {
    start = directory.rfind('/', start - 1);
  } while (start > first_end && start + k_directory_more.size() + end.size() > room);
  if (start + k_directory_more.size() + end.size() >= directory.size()) return std::string(directory);
  std::string cut(directory.substr(0, start));
  cut += k_directory_more;
  cut += end;
  return cut;
}

}  // namespace

line_pieces record_pieces(std::string_view record) {
  const auto ends = record_ends(record);
  if (!ends) return {.before_login = record};
  const std::size_t login = (*ends)[2] + 1;
  return {.before_login = record.substr(0, login),
          .login = record.substr(login, (*ends)[3] - login),
          .before_directory = record.substr((*ends)[3])};
}

line_pieces head_pieces(std::string_view head) {
  const line_pieces whole{.before_login = head};
  const auto ends = record_ends(head);
  if (!ends || head.substr((*ends)[4] + 1, k_build_word.size()) != k_build_word || !head.ends_with(k_size_end))
    return whole;
  const std::size_t directory = (*ends)[4] + 1 + k_build_word.size();
  // " (" size k_size_end ends the head; the source's name holds no '/'.
  std::size_t size = head.size() - k_size_end.size();
  while (size > directory && (base::is_digit(head[size - 1]) || head[size - 1] == '-')) --size;
  if (size < directory + 2 || head.substr(size - 2, 2) != " (") return whole;
  const std::size_t source_end = size - 2;
  const std::size_t slash = head.rfind('/', source_end);
  if (slash == npos || slash < directory) return whole;
  line_pieces pieces = record_pieces(head.substr(0, (*ends)[4] + 1));
  pieces.before_directory = head.substr((*ends)[3], directory - (*ends)[3]);
  pieces.directory = head.substr(directory, slash - directory);
  pieces.before_source = head.substr(slash, 1);
  pieces.source = head.substr(slash + 1, source_end - slash - 1);
  pieces.after_source = head.substr(source_end);
  return pieces;
}

std::string fit_pieces(const line_pieces& pieces, const std::size_t room) {
  const std::size_t fixed = pieces.before_login.size() + pieces.before_directory.size() + pieces.before_source.size() +
                            pieces.after_source.size();
  const auto left = [&](std::size_t others) { return room_left(room, fixed + others); };
  std::string directory = cut_middle(pieces.directory, left(pieces.login.size() + pieces.source.size()));
  const std::string login = cut_end(pieces.login, left(directory.size() + pieces.source.size()));
  const std::string source = cut_end(pieces.source, left(directory.size() + login.size()));
  directory = cut_end(directory, left(login.size() + source.size()));
  std::string line;
  line.reserve(fixed + login.size() + directory.size() + source.size());
  for (const std::string_view piece :
       {pieces.before_login, std::string_view(login), pieces.before_directory, std::string_view(directory),
        pieces.before_source, std::string_view(source), pieces.after_source})
    line += piece;
  return line;
}

std::string_view whole_start(std::string_view field, const std::size_t size) {
  std::size_t end = 0;
  while (end < field.size()) {
    const std::size_t unit = unit_size(field, end);
    if (end + unit > size) break;
    end += unit;
  }
  return field.substr(0, end);
}

}  // namespace usage_log
