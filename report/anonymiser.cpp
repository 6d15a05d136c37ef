#include "report/anonymiser.h"

#include <algorithm>
#include <array>

#include "base/ascii.h"
#include "report/pseudonym.h"

namespace report {
namespace {

constexpr std::uint32_t k_none = UINT32_MAX;

// Names shorter than this match only as whole words: "al" must not eat "total".
constexpr std::uint32_t k_long_name = 4;

// Texts longer than this are cleaned each time rather than remembered, and the memory of cleaned
// texts is emptied past `k_cleaned_texts`: it grows with distinct texts, which a hostile log
// makes one per line.
constexpr std::size_t k_cleaned_bytes = 256, k_cleaned_texts = 1 << 16;

constexpr auto k_word_byte = [] {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = table[static_cast<std::size_t>(c - 32)] = true;
  return table;
}();

bool word_byte(char c) { return k_word_byte[static_cast<unsigned char>(c)]; }

std::uint64_t move_key(std::uint32_t state, char c) {
  return static_cast<std::uint64_t>(state) << 8 | static_cast<unsigned char>(c);
}

// The state that `state` moves to on the lower-case byte `c`, or `k_none`.
std::uint32_t move(const name_matcher& m, std::uint32_t state, char c) {
  if (state == 0) {
    const std::uint32_t to = m.root_moves[static_cast<unsigned char>(c)];
    return to == 0 ? k_none : to;
  }
  const long long* to = flat_lookup(m.moves, move_key(state, c));
  return to == nullptr ? k_none : static_cast<std::uint32_t>(*to);
}

void put_move(name_matcher& m, std::uint32_t state, char c, std::uint32_t to) {
  if (state == 0) {
    m.root_moves[static_cast<unsigned char>(c)] = to;
    return;
  }
  bool added = false;
  flat_find(m.moves, move_key(state, c), added) = to;
}

// A part of a text to replace: [start, end) and the name found there.
struct match_run {
  std::size_t start = 0, end = 0;
  std::uint32_t name = 0;
};

// Adds a match, merging it with those it overlaps (they end at or before it ends).
void push_match(std::vector<match_run>& runs, match_run found) {
  while (!runs.empty() && found.start < runs.back().end) {
    const match_run before = runs.back();
    runs.pop_back();
    // The match that starts first names the run; at the same start, the longer, found last.
    if (before.start < found.start) found.name = before.name;
    found.start = std::min(found.start, before.start);
    found.end = std::max(found.end, before.end);
  }
  runs.push_back(found);
}

// Cleans `text` once, then finds it in the memory of cleaned texts; a long text is cleaned into
// `spare`, one per field of the entry.
std::string_view clean(anonymiser& a, std::string_view text, std::string& spare) {
  if (text.empty()) return text;
  if (text.size() > k_cleaned_bytes) {
    spare.clear();
    replace_names(a.matcher, text, spare);
    return spare;
  }
  auto found = a.cleaned.find(text);
  if (found == a.cleaned.end()) {
    std::string out;
    replace_names(a.matcher, text, out);
    found = a.cleaned.emplace(std::string(text), std::move(out)).first;
  }
  return found->second;
}

}  // namespace

void add_name(name_matcher& m, std::string_view text, std::string_view pseudonym) {
  if (m.parent.empty()) {
    m.parent = m.fail = m.depth = {0};
    m.byte = {0};
    m.name = {k_none};
  }
  std::uint32_t state = 0;
  for (const char raw : text) {
    const char c = base::ascii_lower(raw);
    std::uint32_t to = move(m, state, c);
    if (to == k_none) {
      to = static_cast<std::uint32_t>(m.parent.size());
      m.parent.push_back(state);
      m.byte.push_back(static_cast<std::uint8_t>(c));
      m.depth.push_back(m.depth[state] + 1);
      m.fail.push_back(0);
      m.name.push_back(k_none);
      put_move(m, state, c, to);
    }
    state = to;
  }
  if (state == 0 || m.name[state] != k_none) return;
  m.name[state] = static_cast<std::uint32_t>(m.pseudonyms.size());
  m.lengths.push_back(static_cast<std::uint32_t>(text.size()));
  m.pseudonyms.emplace_back(pseudonym);
}

void finish_matcher(name_matcher& m) {
  const std::size_t states = m.parent.size();
  m.long_name.assign(states, k_none);
  m.short_state.assign(states, k_none);
  m.ready = true;
  if (states == 0) return;
  // States by depth, so that a state's fallback is linked before it.
  std::vector<std::uint32_t> order(states);
  for (std::uint32_t s = 0; s < states; ++s) order[s] = s;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t x, std::uint32_t y) { return m.depth[x] < m.depth[y]; });
  for (const std::uint32_t s : order) {
    if (s == 0) continue;
    const std::uint32_t up = m.parent[s];
    const char c = static_cast<char>(m.byte[s]);
    std::uint32_t fallback = 0;
    for (std::uint32_t f = m.fail[up]; up != 0; f = m.fail[f]) {
      const std::uint32_t to = move(m, f, c);
      if (to != k_none) {
        fallback = to;
        break;
      }
      if (f == 0) break;
    }
    m.fail[s] = fallback;
    const bool ends_name = m.name[s] != k_none;
    m.long_name[s] = ends_name && m.depth[s] >= k_long_name ? m.name[s] : m.long_name[fallback];
    m.short_state[s] = ends_name && m.depth[s] < k_long_name ? s : m.short_state[fallback];
  }
}

bool replace_names(const name_matcher& m, std::string_view text, std::string& out) {
  if (m.parent.empty()) {
    out += text;
    return false;
  }
  std::vector<match_run> runs;
  std::uint32_t state = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = base::ascii_lower(text[i]);
    for (;;) {
      const std::uint32_t to = move(m, state, c);
      if (to != k_none) {
        state = to;
        break;
      }
      if (state == 0) break;
      state = m.fail[state];
    }
    const std::uint32_t long_name = m.long_name[state];
    if (long_name != k_none) push_match(runs, {i + 1 - m.lengths[long_name], i + 1, long_name});
    const bool word_ends = i + 1 == text.size() || !word_byte(text[i + 1]);
    for (std::uint32_t s = word_ends ? m.short_state[state] : k_none; s != k_none; s = m.short_state[m.fail[s]]) {
      const std::size_t start = i + 1 - m.depth[s];
      if (start == 0 || !word_byte(text[start - 1])) push_match(runs, {start, i + 1, m.name[s]});
    }
  }
  std::size_t at = 0;
  for (const match_run& r : runs) {
    out.append(text.substr(at, r.start - at));
    out += m.pseudonyms[r.name];
    at = r.end;
  }
  out.append(text.substr(at));
  return !runs.empty();
}

namespace {

// The student of `login` and `uid`, learnt now if new.
const std::string& student_of(anonymiser& a, std::string_view login, std::string_view uid) {
  a.scratch.assign(login);
  a.scratch += '\0';
  a.scratch += uid;
  auto found = a.students.find(a.scratch);
  if (found == a.students.end()) {
    found = a.students.emplace(a.scratch, student_pseudonym(a.key, login, uid)).first;
    a.first_logins.emplace_back(login, found->second);
  }
  return found->second;
}

// The pseudonym of `uid` (not empty), learnt now if new.
const std::string& uid_of(anonymiser& a, std::string_view uid) {
  auto found = a.uids.find(uid);
  if (found == a.uids.end()) {
    found = a.uids.emplace(std::string(uid), uid_pseudonym(a.key, uid)).first;
    a.first_uids.emplace_back(uid, found->second);
  }
  return found->second;
}

}  // namespace

void learn_names(anonymiser& a, const usage_log::log_entry& e) {
  student_of(a, e.login, e.uid);
  if (!e.uid.empty()) uid_of(a, e.uid);
}

void finish_names(anonymiser& a) {
  // Logins first: a uid that is also someone's login, letter case ignored, becomes that login's
  // pseudonym. Each in order of first appearance, so that a login in a text becomes the
  // pseudonym of the first student seen with it, in whatever letter case, and the same whatever
  // the filters (the first reading reads every line).
  for (const auto& [login, pseudonym] : a.first_logins) {
    if (!login.empty()) add_name(a.matcher, login, pseudonym);
  }
  for (const auto& [uid, pseudonym] : a.first_uids) add_name(a.matcher, uid, pseudonym);
  finish_matcher(a.matcher);
  // The matcher holds them now: their memory goes back before the second reading.
  decltype(a.first_logins)().swap(a.first_logins);
  decltype(a.first_uids)().swap(a.first_uids);
  a.cleaned.clear();
}

void anonymise(anonymiser& a, usage_log::log_entry& e) {
  if (a.cleaned.size() > k_cleaned_texts) a.cleaned.clear();
  // An entry whose student the first reading did not see still loses its login and uid.
  e.login = student_of(a, e.login, e.uid);
  if (!e.uid.empty()) e.uid = uid_of(a, e.uid);
  e.group = clean(a, e.group, a.long_texts[0]);
  e.actors = clean(a, e.actors, a.long_texts[1]);
  e.host = clean(a, e.host, a.long_texts[2]);
  // Only the exercise's part of the directory is kept, and it must stay next to the source with
  // a '/' between them (see exercise_of).
  const std::size_t slash = e.directory.rfind('/');
  const std::string_view part = slash == std::string_view::npos ? e.directory : e.directory.substr(slash + 1);
  a.path.assign(clean(a, part, a.long_texts[3]));
  const std::size_t part_size = a.path.size();
  a.path += '/';
  a.path += clean(a, e.source, a.long_texts[3]);
  e.directory = std::string_view(a.path).substr(0, part_size);
  e.source = std::string_view(a.path).substr(part_size + 1);
}

void anonymise_error(anonymiser& a, compiler_error& c, std::string& kind) {
  kind.assign(clean(a, kind, a.long_texts[4]));
  c.message = kind;
  const std::size_t slash = c.file.rfind('/');
  c.file = clean(a, slash == std::string_view::npos ? c.file : c.file.substr(slash + 1), a.long_texts[5]);
}

std::string check_pseudonyms(const anonymiser& a) {
  std::string shared = shared_pseudonym(a.students);
  const char* whose = "students";
  if (shared.empty()) {
    shared = shared_pseudonym(a.uids);
    whose = "uids";
  }
  if (shared.empty()) return "";
  return std::string("two different ") + whose + " would both be " + shared +
         ": under this key their pseudonyms do not tell them apart; anonymise with another key (every pseudonym "
         "then changes)";
}

std::string anonymised_text(const anonymiser& a, std::string_view text) {
  std::string out;
  replace_names(a.matcher, text, out);
  return out;
}

}  // namespace report
