#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/rows.h"
#include "catalogue/text.h"

namespace catalogue {

// Library directory `name` under the sources root, with a "/" between them when the root lacks one.
std::string library_dir(std::string_view name);

// Ordered library directories of group `group`, or nothing when it is not a group key.
std::optional<std::vector<std::string>> group_dirs(std::string_view group);

// The base library directory alone: what an unknown actor gets.
std::vector<std::string> default_dirs();

// Library directories for actor `name`, compared exactly: group key first, then actor row, then the default.
std::vector<std::string> actor_dirs(std::string_view name);

// Extra link arguments of actor `name` (lowered first), or nothing when it has none.
std::optional<std::string> actor_link_options(std::string_view name);

}  // namespace catalogue
