/*
 * Splits a source path into directory and name as dirname and basename do, names its executable,
 * and escapes text for the shell's double quotes.
 */
#include "driver/source_path.h"

namespace driver {
namespace {

std::string_view without_trailing_slashes(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

source_parts split_source_path(std::string_view path) {
  if (path.empty()) return {".", "."};
  const std::string_view trimmed = without_trailing_slashes(path);
  // Only slashes, such as "///", trims to nothing and means the root.
  if (trimmed.empty()) return {"/", "/"};
  const std::size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return {".", std::string(trimmed)};
  const std::string name(trimmed.substr(slash + 1));
  // Slashes between directory and name go too: "a//b" gives "a" and "b"; "/b" leaves nothing,
  // hence "/".
  const std::string_view directory = without_trailing_slashes(trimmed.substr(0, slash));
  if (directory.empty()) return {"/", name};
  return {std::string(directory), name};
}

std::string executable_name(std::string_view name) {
  // "hello.adb" gives "hello-exe".
  name.remove_suffix(4);  // the caller has checked the ".adb"
  return std::string(name) + "-exe";
}

std::string quote_for_shell(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size());
  for (const char c : text) {
    if (c == '\\' || c == '"' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  return quoted;
}

}  // namespace driver
