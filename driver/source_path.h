#pragma once

#include <string>
#include <string_view>

namespace driver {

// The two halves of a source path: the directory to build in and the file name within it.
struct source_parts {
  std::string directory;
  std::string name;
};

// Splits `path` as dirname/basename do: trailing slashes ignored, "" gives "." and ".", "/" gives "/" and "/".
source_parts split_source_path(std::string_view path);

// The executable built from source `name`: its ".adb" replaced by "-exe".
std::string executable_name(std::string_view name);

// `text` made safe between double quotes for the shell: \ " $ and ` get a backslash.
std::string quote_for_shell(std::string_view text);

}  // namespace driver
