#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The cuts that make a line fit a syslog record (format.h): after the actors, the fields a
// student can make long, each shortened as little as needed, in a fixed order.

namespace usage_log {

// A line in pieces: the three fields a cut may shorten, each as the log spells it, and the
// fixed text around them. A line without one of the fields leaves it empty.
struct line_pieces {
  std::string_view before_login{}, login{}, before_directory{}, directory{}, before_source{}, source{}, after_source{};
};

// The pieces of `record` (run_record): its login, and the rest before and after it; the whole
// record before an empty login when it has not the five '#' of a run record.
line_pieces record_pieces(std::string_view record);

// The pieces of `head` (build_entry_head): its login, directory and source; the whole head as
// fixed text when it is not laid out as build_entry_head lays it out.
line_pieces head_pieces(std::string_view head);

// `pieces` joined, cut to at most `room` bytes when longer: first the directory in its middle
// (whole components after the first, the last two kept), then the login, then the source, then
// the directory from its end, each followed by " ..." where cut. Only the fixed text and the
// marks can make it longer than `room`.
std::string fit_pieces(const line_pieces& pieces, std::size_t room);

// The longest start of `field` (escaped text) of at most `size` bytes that ends between two
// escape sequences and between two UTF-8 sequences.
std::string_view whole_start(std::string_view field, std::size_t size);

}  // namespace usage_log
