/*
 * Checks the catalogue's rows at compile time and maps an actor name to the library directories
 * and link arguments it leads to. The static_asserts stop the build when rows break the key rules
 * or differ from the recorded figures, so the lookups can assume every actor's group exists and
 * every key is under 32 bytes and starts with a to z. A name first passes the bit test of
 * may_be_key, then look_up_actor turns it into row indices, which dirs_of_group and
 * link_options_of make into strings under sources_root.
 */
#include "catalogue/catalogue.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "catalogue/settings.h"

namespace catalogue {
namespace {

// Index of group `group` in group_rows, or the row count when it is not a key.
// (Indices, not pointers: sanitizer builds reject pointer tests in constant expressions.)
constexpr std::size_t group_index(std::string_view group) {
  std::size_t i = 0;
  while (i < std::size(group_rows) && group_rows[i].group != group) ++i;
  return i;
}

constexpr bool is_group(std::string_view group) { return group_index(group) < std::size(group_rows); }

// Counts the actor rows whose group is exactly `group`; "tarvo" gives 14, as asserted below.
constexpr std::size_t actors_in(std::string_view group) {
  std::size_t count = 0;
  for (const actor_row& row : actor_rows)
    if (row.group == group) ++count;
  return count;
}

template <typename Row, std::size_t N>
constexpr bool keys_unique(const Row (&rows)[N], std::string_view Row::*key) {
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = i + 1; j < N; ++j)
      if (rows[i].*key == rows[j].*key) return false;
  return true;
}

constexpr bool every_actor_has_a_group() {
  for (const actor_row& row : actor_rows)
    if (!is_group(row.group)) return false;
  return true;
}

constexpr bool no_upper_case(std::string_view text) {
  for (const char c : text)
    if (c >= 'A' && c <= 'Z') return false;
  return true;
}

constexpr bool keys_lower_case() {
  for (const group_row& row : group_rows)
    if (!no_upper_case(row.group)) return false;
  for (const actor_row& row : actor_rows)
    if (!no_upper_case(row.actor)) return false;
  for (const link_row& row : link_rows)
    if (!no_upper_case(row.actor)) return false;
  return true;
}

// Misspellings of the base library that the build rejects must never become rows.
constexpr bool no_misspelled_rows() {
  for (const actor_row& row : actor_rows)
    if (row.actor == "tarvo_text_io" || row.actor == "tarvo_text") return false;
  return true;
}

// Actors per group, largest first: the shape the site's course has.
constexpr bool group_sizes_match() {
  // Sorted, the current counts are tarvo 14, dessin 10, image 5, son 4, robot and jeux 2, four
  // groups of 1, and fenetres and outils 0, summing to the 41 actor rows.
  constexpr std::size_t expected[] = {14, 10, 5, 4, 2, 2, 1, 1, 1, 1, 0, 0};
  std::size_t counts[std::size(group_rows)] = {};
  for (std::size_t i = 0; i < std::size(group_rows); ++i) counts[i] = actors_in(group_rows[i].group);
  // Sorting drops which group has which count, so only the shape is checked; moving an actor
  // between two groups of equal size still passes.
  for (std::size_t i = 0; i < std::size(counts); ++i)  // selection sort, descending
    for (std::size_t j = i + 1; j < std::size(counts); ++j)
      if (counts[j] > counts[i]) {
        const std::size_t t = counts[i];
        counts[i] = counts[j];
        counts[j] = t;
      }
  for (std::size_t i = 0; i < std::size(counts); ++i)
    if (counts[i] != expected[i]) return false;
  return true;
}

constexpr std::size_t actors_named_like_their_group() {
  std::size_t count = 0;
  for (const actor_row& row : actor_rows)
    if (row.actor == row.group) ++count;
  return count;
}

constexpr std::size_t dirs_without_final_slash() {
  // The base directory counts too; with the current rows only robot and temps lack the slash,
  // giving the asserted 2.
  std::size_t count = base_dir_name.back() == '/' ? 0 : 1;
  for (const group_row& row : group_rows)
    if (!row.own_dir.empty() && row.own_dir.back() != '/') ++count;
  return count;
}

// Each group directory belongs to one group only.
constexpr bool own_dirs_unique() {
  for (std::size_t i = 0; i < std::size(group_rows); ++i)
    for (std::size_t j = i + 1; j < std::size(group_rows); ++j)
      if (!group_rows[i].own_dir.empty() && group_rows[i].own_dir == group_rows[j].own_dir) return false;
  return true;
}

constexpr bool is_actor(std::string_view name) {
  for (const actor_row& row : actor_rows)
    if (row.actor == name) return true;
  return false;
}

constexpr std::size_t group_keys_not_actors() {
  std::size_t count = 0;
  for (const group_row& row : group_rows)
    if (!is_actor(row.group)) ++count;
  return count;
}

// A link row names an actor that is its own group, and its object file lies in that group's directory.
constexpr bool link_rows_in_their_group() {
  for (const link_row& row : link_rows) {
    if (!is_group(row.actor) || !is_actor(row.actor)) return false;
    const std::string_view dir = group_rows[group_index(row.actor)].own_dir;
    if (dir.empty() || !row.object_file.starts_with(dir)) return false;
  }
  return true;
}

static_assert(keys_unique(group_rows, &group_row::group));
static_assert(keys_unique(actor_rows, &actor_row::actor));
static_assert(own_dirs_unique());
static_assert(every_actor_has_a_group());
static_assert(keys_lower_case());
static_assert(no_misspelled_rows());

// The site's catalogue as it stands: a site that adds a library updates these figures with its rows.
static_assert(std::size(group_rows) == 12);
static_assert(group_sizes_match());
static_assert(actors_named_like_their_group() == 5);
static_assert(dirs_without_final_slash() == 2);
static_assert(std::size(actor_rows) == 41);
static_assert(std::size(link_rows) == 1);
static_assert(group_keys_not_actors() == 7);
static_assert(link_rows_in_their_group());
static_assert(actors_in("tarvo") == 14);
static_assert(is_group("tarvo") && group_rows[group_index("tarvo")].own_dir.empty());

constexpr bool keys_fit_the_initials() {
  for (const group_row& row : group_rows)
    if (row.group.empty() || row.group.size() >= 32 || row.group[0] < 'a' || row.group[0] > 'z') return false;
  for (const actor_row& row : actor_rows)
    if (row.actor.empty() || row.actor.size() >= 32 || row.actor[0] < 'a' || row.actor[0] > 'z') return false;
  return true;
}
static_assert(keys_fit_the_initials());

// For each length up to 31, the initials of the keys of that length, one bit per letter: most
// names that are no key are turned away by one test.
constexpr auto k_key_initials = [] {
  std::array<std::uint32_t, 32> initials{};
  const auto add = [&initials](std::string_view key) { initials[key.size()] |= 1u << (key[0] - 'a'); };
  for (const group_row& row : group_rows) add(row.group);
  for (const actor_row& row : actor_rows) add(row.actor);
  for (const link_row& row : link_rows) add(row.actor);
  return initials;
}();

bool may_be_key(std::string_view name) {
  if (name.empty() || name.size() >= k_key_initials.size()) return false;
  // A first byte below 'a' wraps to a large unsigned value, so the one test initial < 26 rejects
  // it as well as bytes above 'z'.
  const unsigned initial = static_cast<unsigned char>(name[0]) - static_cast<unsigned>('a');
  // A set bit says only that some key of this length starts with this letter; look_up_actor still
  // compares whole names.
  return initial < 26 && (k_key_initials[name.size()] & (1u << initial)) != 0;
}

}  // namespace

std::string library_dir(std::string_view name) {
  std::string dir(sources_root);
  if (dir.empty() || dir.back() != '/') dir += '/';
  dir += name;
  return dir;
}

std::vector<std::string> default_dirs() { return {library_dir(base_dir_name)}; }

std::optional<std::vector<std::string>> group_dirs(std::string_view group) {
  if (!is_group(group)) return std::nullopt;
  return dirs_of_group(group_index(group));
}

std::vector<std::string> actor_dirs(std::string_view name) { return dirs_of_group(look_up_actor(name).group); }

std::optional<std::string> actor_link_options(std::string_view name) {
  const std::size_t link = look_up_actor(base::ascii_lower(name)).link;
  if (link == k_link_count) return std::nullopt;
  return link_options_of(link);
}

actor_lookup look_up_actor(std::string_view name) {
  // Both indices start at their one-past-the-end value, which is the answer for any name the bit
  // test turns away.
  actor_lookup rows{k_group_count, k_link_count};
  if (!may_be_key(name)) return rows;
  // A group key wins over an actor row of the same name; for dessin both lead to index 1.
  rows.group = group_index(name);
  // Stops at the first matching row; keys_unique allows at most one, and every_actor_has_a_group
  // keeps its index below k_group_count.
  for (std::size_t i = 0; i < std::size(actor_rows) && rows.group == k_group_count; ++i)
    if (actor_rows[i].actor == name) rows.group = group_index(actor_rows[i].group);
  // The link is searched whatever the group: image gives {2, 0}, pixels gives {2, k_link_count}.
  rows.link = 0;
  while (rows.link < k_link_count && link_rows[rows.link].actor != name) ++rows.link;
  return rows;
}

std::vector<std::string> dirs_of_group(std::size_t group) {
  // outils, a group with no own_dir, and any index past the rows both get the base directory
  // alone.
  if (group >= k_group_count || group_rows[group].own_dir.empty()) return default_dirs();
  // Own directory first, then the base one: dessin gives sources_root/dessin/ followed by
  // sources_root/tarvo/.
  return {library_dir(group_rows[group].own_dir), library_dir(base_dir_name)};
}

std::string link_options_of(std::size_t link) {
  const link_row& row = link_rows[link];
  // For row 0 this gives -ljpeg and then the quoted object path under the sources root; `link` is
  // taken to be below k_link_count.
  return std::string(row.libraries) + " \"" + library_dir(row.object_file) + "\"";
}

}  // namespace catalogue
