#include "catalogue/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using dirs = std::vector<std::string>;

// The library directories of a default build, byte for byte.
const std::string k_root = "/mnt/roduroru/1ere Annee/ADA/Sources/";
const std::string k_base = k_root + "tarvo/";

TEST(ActorDirs, GroupKeyThenActorRowThenDefault) {
  const struct {
    std::string name;
    dirs expected;
  } cases[] = {
      // a group key that is no actor name selects its group directly
      {"tarvo", {k_base}},
      {"jeux", {k_root + "jeux/", k_base}},
      {"fenetres", {k_root + "fenetres/", k_base}},
      {"temps", {k_root + "temps", k_base}},
      // the group without a directory of its own
      {"outils", {k_base}},
      // actors named like their group
      {"dessin", {k_root + "dessin/", k_base}},
      {"robot", {k_root + "robot", k_base}},
      // actor rows
      {"ecran", {k_base}},
      {"conversions", {k_base}},
      {"formes", {k_root + "dessin/", k_base}},
      {"pixels", {k_root + "image/", k_base}},
      {"capteurs", {k_root + "robot", k_base}},
      {"chrono", {k_root + "temps", k_base}},
      {"messagerie", {k_root + "reseau/", k_base}},
      {"archives", {k_root + "fichiers/", k_base}},
      // unknown names, compared exactly
      {"inconnu", {k_base}},
      {"", {k_base}},
      {"Formes", {k_base}},
      {"DESSIN", {k_base}},
      {"formes ", {k_base}},
      {"tarvo_text_io", {k_base}},
      {"tarvo_text", {k_base}},
      {"dessin/", {k_base}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("actor \"" + c.name + "\"");
    EXPECT_EQ(catalogue::actor_dirs(c.name), c.expected);
  }
}

// The lookup that the build makes once per actor turns most names away at once: every key of the
// rows must still lead to its rows, and near misses to none.
TEST(LookUpActor, EveryKeyLeadsToItsRows) {
  const auto group_of = [](std::string_view group) {
    std::size_t i = 0;
    while (i < catalogue::k_group_count && catalogue::group_rows[i].group != group) ++i;
    return i;
  };
  for (const catalogue::actor_row& row : catalogue::actor_rows) {
    SCOPED_TRACE(std::string(row.actor));
    const catalogue::actor_lookup found = catalogue::look_up_actor(row.actor);
    // A group key that is also an actor's name selects that group, which is then its own.
    EXPECT_EQ(found.group, group_of(row.actor) < catalogue::k_group_count ? group_of(row.actor) : group_of(row.group));
    EXPECT_EQ(found.link, row.actor == "image" ? 0u : catalogue::k_link_count);
  }
  for (std::size_t i = 0; i < catalogue::k_group_count; ++i) {
    SCOPED_TRACE(std::string(catalogue::group_rows[i].group));
    EXPECT_EQ(catalogue::look_up_actor(catalogue::group_rows[i].group).group, i);
  }
  for (const std::string_view miss : {"", "e", "ecra", "ecrans", "Ecran", "imag", "image_", "z", "tarvo_text_io"}) {
    SCOPED_TRACE(std::string(miss));
    const catalogue::actor_lookup found = catalogue::look_up_actor(miss);
    EXPECT_EQ(found.group, catalogue::k_group_count);
    EXPECT_EQ(found.link, catalogue::k_link_count);
  }
  EXPECT_EQ(catalogue::dirs_of_group(catalogue::k_group_count), dirs{k_base});
}

TEST(ActorDirs, DefaultIsTheBaseDirectoryAlone) { EXPECT_EQ(catalogue::default_dirs(), dirs{k_base}); }

TEST(GroupDirs, OnlyGroupKeysHaveLists) {
  const struct {
    std::string group;
    std::optional<dirs> expected;
  } cases[] = {
      {"tarvo", dirs{k_base}},
      {"outils", dirs{k_base}},
      {"image", dirs{k_root + "image/", k_base}},
      {"son", dirs{k_root + "son/", k_base}},
      {"hasard", dirs{k_root + "hasard/", k_base}},
      {"formes", std::nullopt},
      {"Image", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("group \"" + c.group + "\"");
    EXPECT_EQ(catalogue::group_dirs(c.group), c.expected);
  }
}

TEST(ActorLinkOptions, LowersItsArgumentAndOnlyTheRowsActorHasOne) {
  const std::optional<std::string> jpeg = "-ljpeg \"" + k_root + "image/image_jpeg.o\"";
  const struct {
    std::string name;
    std::optional<std::string> expected;
  } cases[] = {
      {"image", jpeg},
      {"IMAGE", jpeg},
      {"iMaGe", jpeg},
      // other actors of the image group add nothing
      {"pixels", std::nullopt},
      {"photos", std::nullopt},
      {"image ", std::nullopt},
      {"images", std::nullopt},
      {"", std::nullopt},
      {"ecran", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("actor \"" + c.name + "\"");
    EXPECT_EQ(catalogue::actor_link_options(c.name), c.expected);
  }
}

TEST(AsciiLower, FoldsOnlyAToZ) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"ECRAN", "ecran"},
      {"Tarvo_Text_IO", "tarvo_text_io"},
      {"@AZ[`az{", "@az[`az{"},
      // bytes beyond ASCII are left alone: \xc3\x89 is an upper-case E acute
      {"\xc3\x89"
       "CRAN",
       "\xc3\x89"
       "cran"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\"");
    EXPECT_EQ(base::ascii_lower(c.text), c.expected);
  }
}

// The catalogue as the build sees it through its lookups: 12 groups, 41 actors, 11 directories.
TEST(Catalogue, HasTheSitesShape) {
  std::map<std::string, std::size_t> actors_per_group;
  std::size_t named_like_group = 0;
  std::set<std::string> actor_names;
  for (const catalogue::actor_row& row : catalogue::actor_rows) {
    ++actors_per_group[std::string(row.group)];
    if (row.actor == row.group) ++named_like_group;
    actor_names.insert(std::string(row.actor));
    EXPECT_TRUE(catalogue::group_dirs(row.group).has_value()) << row.actor;
  }
  EXPECT_EQ(actor_names.size(), 41u);
  EXPECT_EQ(named_like_group, 5u);
  EXPECT_EQ(actor_names.count("tarvo_text_io") + actor_names.count("tarvo_text"), 0u);

  std::vector<std::size_t> sizes;
  std::set<std::string> own_dirs;
  std::size_t base_only = 0, keys_not_actors = 0;
  for (const catalogue::group_row& row : catalogue::group_rows) {
    const std::string group(row.group);
    SCOPED_TRACE("group " + group);
    sizes.push_back(actors_per_group[group]);
    if (actor_names.count(group) == 0) ++keys_not_actors;
    const auto list = catalogue::group_dirs(group);
    ASSERT_TRUE(list.has_value());
    ASSERT_GE(list->size(), 1u);
    ASSERT_LE(list->size(), 2u);
    EXPECT_EQ(list->back(), k_base);
    if (list->size() == 1) ++base_only;
    if (list->size() == 2) own_dirs.insert(list->front());
  }
  std::sort(sizes.rbegin(), sizes.rend());
  EXPECT_EQ(sizes, (std::vector<std::size_t>{14, 10, 5, 4, 2, 2, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ(actors_per_group["tarvo"], 14u);
  EXPECT_EQ(actors_per_group["outils"], 0u);  // the group without a directory of its own
  EXPECT_EQ(sizes.size(), 12u);
  EXPECT_EQ(base_only, 2u);
  EXPECT_EQ(keys_not_actors, 7u);

  // Ten own directories, one per group, under the root; exactly two lack the final slash.
  EXPECT_EQ(own_dirs.size(), 10u);
  std::size_t without_slash = 0;
  for (const std::string& dir : own_dirs) {
    EXPECT_EQ(dir.rfind(k_root, 0), 0u) << dir;
    EXPECT_NE(dir, k_base);
    if (dir.back() != '/') ++without_slash;
  }
  EXPECT_EQ(without_slash, 2u);
  EXPECT_EQ(std::size(catalogue::link_rows), 1u);
}

}  // namespace
