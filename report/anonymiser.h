#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/error_lines.h"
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
  std::vector<std::uint32_t> lengths;   // by name: its bytes
  std::vector<std::string> pseudonyms;  // by name: what its matches become
  bool ready = false;
};

// Adds `text` (not empty), whose matches become `pseudonym`; a name added twice, letter case
// ignored, keeps its first pseudonym.
void add_name(name_matcher& m, std::string_view text, std::string_view pseudonym);

// Links the automaton once every name is added.
void finish_matcher(name_matcher& m);

// Appends `text` to `out` with each name it holds replaced by its pseudonym; overlapping matches
// become the pseudonym of the one that starts first (the longest there). Returns whether any matched.
bool replace_names(const name_matcher& m, std::string_view text, std::string& out);

// Replaces the students' names in every text of the entries by keyed pseudonyms, the same from one
// report to the next under the same key (see pseudonym.h): the logins and uids are learnt from a
// first reading of the logs, then each entry is rewritten as it is read again.
struct anonymiser {
  std::string key;  // the site key's bytes
  // The students, by login '\0' uid as logged (as the tally tells them apart), and the uids, with
  // their pseudonyms.
  text_map<std::string> students, uids;
  // The logins and uids in order of first appearance, with the pseudonym each stands for in texts
  // (a login, that of the first student seen with it; a uid, its own), until the matcher is made.
  std::vector<std::pair<std::string, std::string>> first_logins, first_uids;
  name_matcher matcher;
  // Texts already cleaned (groups, exercise parts, sources, libraries, hosts), emptied when large.
  text_map<std::string> cleaned;
  std::string scratch;                    // the key of the latest student looked up
  std::string path;                       // the rewritten directory and source the entry's views point into
  std::array<std::string, 6> long_texts;  // texts too long to be remembered, cleaned
};

// Learns the login and the uid of `e`, from the first reading.
void learn_names(anonymiser& a, const usage_log::log_entry& e);

// Builds the matcher of the names learnt; call once, after the first reading.
void finish_names(anonymiser& a);

// Rewrites `e` in place: the login becomes the student's pseudonym "etudiant-" and 12 hex digits
// (one per login and uid as logged), the uid its pseudonym "uid-" and 12 hex digits (an empty uid
// stays empty), the directory its last component (the exercise's part), and every login or uid
// in the group, that component, the source, the libraries and the host becomes its pseudonym in
// texts. The views may then point into `a`, valid until the next call.
void anonymise(anonymiser& a, usage_log::log_entry& e);

// Rewrites compiler-error line `c`, read with the entry `anonymise` has just rewritten, and its
// `kind` (error_kind.h): every login or uid in the kind becomes its pseudonym, the message becomes
// that kind (a student's names may stand in a message outside quotes, or be cut inside a name), and
// the file keeps its last component, its names cleaned. The views may then point into `a` and
// `kind`, valid until the next call of either function.
void anonymise_error(anonymiser& a, compiler_error& c, std::string& kind);

// "" when every student, and every uid, learnt has a pseudonym of its own; else what is wrong.
std::string check_pseudonyms(const anonymiser& a);

// `text` with every name learnt replaced by its pseudonym.
std::string anonymised_text(const anonymiser& a, std::string_view text);

}  // namespace report
