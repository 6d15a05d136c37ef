/*
 * Formats a file name and errno value as Sys_error("FILE: REASON") text.
 */
#include "catalogue/failure.h"

#include <cstring>

namespace catalogue {

std::string sys_error_text(std::string_view file, int err) {
  std::string text = "Sys_error(\"";
  text += file;
  text += ": ";
  text += std::strerror(err);
  text += "\")";
  return text;
}

}  // namespace catalogue
