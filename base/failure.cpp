/*
 * Formats errno value err for a file as one Sys_error line, using the text from strerror.
 */
#include "base/failure.h"

#include <cstring>

namespace base {

std::string sys_error_text(std::string_view file, int err) {
  std::string text = "Sys_error(\"";
  text += file;
  text += ": ";
  text += std::strerror(err);
  text += "\")";
  return text;
}

}  // namespace base
