#pragma once
// The site's teaching libraries. This is the only place they are named.
// To add a library: add its group (with its directory under the sources root)
// to group_rows, one line per package to actor_rows, update the catalogue's
// expected figures at the end of the checks in catalogue.cpp, and rebuild.

#include <string_view>

namespace catalogue {

struct group_row {
  std::string_view group;    // group key, lower case
  std::string_view own_dir;  // directory under the sources root; empty: the base directory alone
};

struct actor_row {
  std::string_view actor;  // package name, lower case
  std::string_view group;  // key of its group
};

struct link_row {
  std::string_view actor;        // package name, lower case
  std::string_view libraries;    // linker options, passed as written
  std::string_view object_file;  // prebuilt object, relative to the sources root
};

// Directory of the base library (Tarvo); every group also searches it.
inline constexpr std::string_view base_dir_name = "tarvo/";

// clang-format off
inline constexpr group_row group_rows[] = {
  // group        own directory
  {"tarvo",       ""},
  {"dessin",      "dessin/"},
  {"image",       "image/"},
  {"son",         "son/"},
  {"robot",       "robot"},
  {"jeux",        "jeux/"},
  {"fichiers",    "fichiers/"},
  {"temps",       "temps"},
  {"reseau",      "reseau/"},
  {"hasard",      "hasard/"},
  {"fenetres",    "fenetres/"},
  {"outils",      ""},
};

inline constexpr actor_row actor_rows[] = {
  // actor            group
  {"ecran",           "tarvo"},
  {"clavier",         "tarvo"},
  {"saisie",          "tarvo"},
  {"affichage",       "tarvo"},
  {"entiers",         "tarvo"},
  {"reels",           "tarvo"},
  {"chaines",         "tarvo"},
  {"caracteres",      "tarvo"},
  {"tableaux",        "tarvo"},
  {"listes",          "tarvo"},
  {"piles",           "tarvo"},
  {"files_attente",   "tarvo"},
  {"matrices",        "tarvo"},
  {"conversions",     "tarvo"},
  {"dessin",          "dessin"},
  {"formes",          "dessin"},
  {"couleurs",        "dessin"},
  {"tortue",          "dessin"},
  {"crayon",          "dessin"},
  {"points",          "dessin"},
  {"segments",        "dessin"},
  {"cercles",         "dessin"},
  {"polygones",       "dessin"},
  {"toile",           "dessin"},
  {"image",           "image"},
  {"pixels",          "image"},
  {"photos",          "image"},
  {"filtres",         "image"},
  {"palette",         "image"},
  {"son",             "son"},
  {"notes",           "son"},
  {"musique",         "son"},
  {"micro",           "son"},
  {"robot",           "robot"},
  {"capteurs",        "robot"},
  {"plateau",         "jeux"},
  {"cartes",          "jeux"},
  {"archives",        "fichiers"},
  {"chrono",          "temps"},
  {"messagerie",      "reseau"},
  {"hasard",          "hasard"},
};

inline constexpr link_row link_rows[] = {
  // actor   libraries  object file
  {"image",  "-ljpeg",  "image/image_jpeg.o"},
};
// clang-format on

}  // namespace catalogue
