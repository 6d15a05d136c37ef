#pragma once

#include <string>

namespace base {

// Writes `content` as the whole of the file at `path`, created or emptied first. Returns "" when
// every byte is written and the file closed, else "<path>: <error text>".
std::string write_whole_file(const std::string& path, const std::string& content);

}  // namespace base
