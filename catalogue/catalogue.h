#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "catalogue/rows.h"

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

// The same lookups by row index, for callers with many actors: they never allocate.
inline constexpr std::size_t k_group_count = std::size(group_rows);
inline constexpr std::size_t k_link_count = std::size(link_rows);

// Where an actor leads in the catalogue: the index in group_rows of the group whose directories
// it gets (k_group_count for an unknown actor, which gets the default), and its index in
// link_rows (k_link_count when it has no link arguments).
struct actor_lookup {
  std::size_t group;
  std::size_t link;
};

// The rows of actor `name`, compared exactly: group key first, then actor row.
actor_lookup look_up_actor(std::string_view name);

// Library directories of the group at index `group` of group_rows; the default for k_group_count.
std::vector<std::string> dirs_of_group(std::size_t group);

// Extra link arguments of the link row at index `link`.
std::string link_options_of(std::size_t link);

}  // namespace catalogue
