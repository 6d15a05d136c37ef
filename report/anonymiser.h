#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/tally.h"
#include "usage_log/parse.h"

namespace report {

// Finds names (logins and uids) in texts, letter case of ASCII ignored, in one pass over the
// text whatever the number of names: an automaton over the lower-cased names (Aho-Corasick). A
// name of 4 bytes or more matches anywhere, inside longer words too; a shorter one only as a whole
// word, between bytes that are no ASCII letter or digit.
struct name_matcher {
  // The trie: state 0 is the root, whose moves are in `root_moves`; the others' are in `moves`.
  std::vector<std::uint32_t> parent, fail;
  std::vector<std::uint8_t> byte;
  std::vector<std::uint32_t> depth;
  std::vector<std::uint32_t> root_moves = std::vector<std::uint32_t>(256, 0);
  flat_counts moves;  // state << 8 | byte -> state
  // The name that a state ends, or UINT32_MAX, and the longest long name ending at a state (the
  // state or one it falls back to), and the nearest state falling back from it that ends a short one.
  std::vector<std::uint32_t> name, long_name, short_state;
  std::vector<std::uint32_t> lengths, pseudonyms;  // by name: its bytes, and the number N of "etudiant-N"
  bool ready = false;
};

// Adds `text` (not empty), whose matches become "etudiant-`pseudonym`"; a name added twice
// keeps its first pseudonym.
void add_name(name_matcher& m, std::string_view text, std::uint32_t pseudonym);

// Links the automaton once every name is added.
void finish_matcher(name_matcher& m);

// Appends `text` to `out` with each name it holds replaced by its pseudonym; overlapping matches
// become the pseudonym of the one that starts first (the longest there). Returns whether any matched.
bool replace_names(const name_matcher& m, std::string_view text, std::string& out);

// Replaces the students' names in every text of the entries: the logins and uids are learnt from a
// first reading of the logs, then each entry is rewritten as it is read again.
struct anonymiser {
  // A uid takes the pseudonym of the first login seen with it, unless another uid took that one
  // first: then a number of its own, so that two uids never look like one student.
  struct uid_name {
    std::uint32_t login_number = 0;  // of the first login seen with the uid
    std::uint32_t order = 0;         // of first appearance among the uids
    std::uint32_t number = 0;        // its pseudonym's number; 0 until given
  };
  text_map<std::uint32_t> logins;  // lower-cased login -> pseudonym number, in order of first appearance
  text_map<uid_name> uids;
  std::vector<bool> taken_by_uid;  // by pseudonym number: a uid has it
  std::uint32_t next_number = 1;   // the next pseudonym number never given
  name_matcher matcher;
  // Texts already cleaned (groups, exercise parts, sources, libraries, hosts), emptied when large.
  text_map<std::string> cleaned;
  std::string login, uid, path, key;      // the rewritten fields that the entry's views point into
  std::array<std::string, 4> long_texts;  // the same, of texts too long to be remembered
};

// Learns the login and the uid of `e`, from the first reading.
void learn_names(anonymiser& a, const usage_log::log_entry& e);

// Builds the matcher of the names learnt; call once, after the first reading.
void finish_names(anonymiser& a);

// Rewrites `e` in place: the login becomes its pseudonym "etudiant-N" (one per login, letter case
// ignored), the uid its own pseudonym (that of the first login seen with it when no other uid has
// it), the directory its last
// component (the exercise's part), and every name in the group, that component, the source, the
// libraries and the host becomes its pseudonym. The views may then point into `a`, valid until the
// next call.
void anonymise(anonymiser& a, usage_log::log_entry& e);

// `text` with every name learnt replaced by its pseudonym.
std::string anonymised_text(const anonymiser& a, std::string_view text);

}  // namespace report
