#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace base {

// One-line description of system error `err` on file `file`: Sys_error("<file>: <error text>").
std::string sys_error_text(std::string_view file, int err);

// A failure of orvik's own machinery or of opening a file, described on one line by what().
struct failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace base
