/*
 * Builds the report's figures one record at a time. tally_entry finds or adds the student,
 * exercise, pair, group and host by number in flat open-addressing tables (text_index for texts,
 * flat_counts for 64-bit keys) and counts the outcome into each. It also notes the attempt's time,
 * day, hour and rule or libraries. tally_error labels the attempt tallied last through the tally's
 * last_* fields, so it must follow that attempt's tally_entry call. finish_tally walks again only
 * the pairs in changed_pairs: it takes out what each pair's previous walk added to its exercise's
 * and kinds' sorted lists, puts in the new walk's, then refreshes medians, stray flags, top errors
 * and repeat figures that the query functions read.
 */
#include "report/tally.h"

#include <algorithm>
#include <iterator>

namespace report {
namespace {

// A fault line counts only as refused and returns before `builds`; every other outcome also counts
// one build, so ok adds 1 to both successes and builds.
void count(outcome_counts& c, outcome o) {
  switch (o) {
    case outcome::ok: ++c.successes; break;
    case outcome::failed: ++c.failures; break;
    case outcome::unknown: ++c.unknown; break;
    case outcome::refused: ++c.refused; return;
  }
  ++c.builds;
}

// Number of `name` in `index`, appending a new row made by `make` when it is new.
template <typename Row, typename Make>
std::uint32_t find_or_add(text_index& index, std::vector<Row>& rows, std::string_view name, bool& added, Make make) {
  // The new number is the index's former key count, so rows[n] stays aligned with number n as long
  // as `rows` grows only through this call.
  const std::uint32_t at = index_add(index, name, added);
  if (added) rows.push_back(make());
  return at;
}

// Student or group in the high 32 bits, exercise, kind or student in the low: pair_key(2, 5) is
// 0x0000000200000005.
std::uint64_t pair_key(std::uint32_t high, std::uint32_t low) { return static_cast<std::uint64_t>(high) << 32 | low; }

// The first slot to probe for `stored` among `size` (a power of two): keys differ in both halves
// (student and exercise), so the product's halves are folded together.
std::size_t slot_of(std::uint64_t stored, std::size_t size) {
  // Multiplying by an odd constant spreads the key into the high bits; the xor brings them down,
  // since the mask keeps only the low bits. `size` must be a power of two.
  std::uint64_t h = stored * 0x9e3779b97f4a7c15ULL;
  h ^= h >> 32;
  return static_cast<std::size_t>(h) & (size - 1);
}

// The low bits of text_hash are used directly, since text_hash already mixes its result.
std::size_t text_slot(std::uint64_t hash, std::size_t size) { return static_cast<std::size_t>(hash) & (size - 1); }

std::uint32_t find_student(tally& t, const usage_log::log_entry& e, std::string_view login, std::string_view uid) {
  // The '\0' keeps login "ab" with uid "c" apart from login "a" with uid "bc"; `t.key` is reused
  // so that no string is allocated per entry.
  t.key.assign(login);
  t.key += '\0';
  t.key += uid;
  bool added = false;
  // The key is the given login and uid, but a new row shows `e`'s, which differ for an anonymised
  // entry.
  return find_or_add(t.student_index, t.students, t.key, added, [&] {
    student_stats s;
    s.login = e.login;
    s.uid = e.uid;
    return s;
  });
}

// The attempts of `student` at `exercise`, counting a new pair for both.
pair_stats& find_pair(tally& t, std::uint32_t student, std::uint32_t exercise) {
  bool added = false;
  // The reference points into the flat array and is only good until the next insertion there, so
  // it is set right away.
  long long& number = flat_find(t.pair_index, pair_key(student, exercise), added);
  if (added) {
    // Taken before emplace_back, so it is the new pair's index. A pair is new only once, which is
    // why the student's exercises and the exercise's students count one each here.
    number = static_cast<long long>(t.pairs.size());
    t.pairs.emplace_back();
    t.pairs.back().student = student;
    t.pairs.back().exercise = exercise;
    ++t.students[student].exercises;
    ++t.exercises[exercise].students;
  }
  // The reference lives until `t.pairs` grows again.
  return t.pairs[static_cast<std::size_t>(number)];
}

// The number of the group `e` names, counting `student` in it when the group changes.
std::uint32_t find_group(tally& t, std::uint32_t student, const usage_log::log_entry& e) {
  // Only `t.groups` can grow below, so `s` stays valid.
  student_stats& s = t.students[student];
  // A student's entries mostly name the group of the one before.
  std::uint32_t group = s.last_group;
  // UINT32_MAX means the student has no group yet; the name is compared because an entry's group
  // may change.
  if (group == UINT32_MAX || t.groups[group].name != e.group) {
    bool added = false;
    group = find_or_add(t.group_index, t.groups, e.group, added, [&] {
      return group_stats{std::string(e.group), {}, 0};
    });
  }
  if (s.last_group != group) {
    s.last_group = group;
    // The set counts a student once per group: a student going A, then B, then A again adds to A's
    // students only the first time.
    if (t.group_students.insert(pair_key(group, student)).second) ++t.groups[group].students;
  }
  return group;
}

// Rules index rule_counts and a bit of a uint8_t; static_assert below pins k_rules to 7, so bits 1
// to 7 fit. A student counts once per rule through that bit.
void count_fault(tally& t, student_stats& s, exercise_stats& x, int rule_number) {
  const auto rule = static_cast<std::size_t>(rule_number);
  ++t.rule_faults[rule];
  const auto bit = static_cast<std::uint8_t>(1u << rule_number);
  if ((s.rules_broken & bit) == 0) ++t.rule_students[rule];
  s.rules_broken |= bit;
  ++x.faults_by_rule[rule];
}

// The number of the host that carried `e`.
std::uint32_t find_host(tally& t, const usage_log::log_entry& e) {
  // The host is found by name only when it differs from the latest entry's.
  if (t.cached_host == UINT32_MAX || t.hosts[t.cached_host].name != e.host) {
    bool added = false;
    t.cached_host = find_or_add(t.host_index, t.hosts, e.host, added, [&] {
      return host_stats{std::string(e.host), {}};
    });
  }
  return t.cached_host;
}

// Notes a timed attempt of `pair`: the latest with a known outcome, the exercise's first, now.
// Returns whether it is the pair's latest.
bool note_time(tally& t, pair_stats& pair, exercise_stats& x, const usage_log::log_entry& e, long long offset,
               stamp_number stamp, outcome o, std::uint32_t host) {
  // The exercise's earliest timed offset, set on its first timed attempt.
  if (!x.timed || offset < x.first_offset) x.first_offset = offset;
  x.timed = true;
  // Now advances only to offsets no later than now_limit, so a future-dated line cannot move it.
  if (offset <= t.now_limit && (!t.has_now || offset > t.now)) {
    t.now = offset;
    t.has_now = true;
    t.now_stamp = stamp;
  }
  // Ties go to the attempt read last, as they do in the time order.
  if (o == outcome::unknown || (pair.has_latest && offset < pair.latest_offset)) return false;
  pair.has_latest = true;
  // Cleared because the label belongs to the previous latest attempt; tally_error sets it again
  // when an error line follows this one.
  pair.latest_kind = 0;
  pair.latest_offset = offset;
  pair.latest_stamp = stamp;
  pair.latest_rule = static_cast<std::uint8_t>(e.kind == usage_log::entry_kind::fault ? e.rule : 0);
  // A status is a number; a forged one is kept short.
  const std::string_view status = e.status.substr(0, pair.latest_status.size());
  std::copy(status.begin(), status.end(), pair.latest_status.begin());
  pair.latest_status_length = static_cast<std::uint8_t>(status.size());
  pair.latest_host = host;
  return true;
}

// Keeps a timed attempt among the recent ones when it is not past the limit of now, and lets
// those older than the window before now go.
bool note_recent(tally& t, long long offset, std::uint32_t student, outcome o) {
  // Offsets are seconds, since window is in minutes times 60: a window of 1440 gives 86400 s.
  if (offset > t.now_limit) return false;
  const long long window = t.stuck.window * 60, present = std::min(t.now, t.clock);
  // An attempt already outside the window of the present is not kept.
  if (present - offset > window) return false;
  t.recent.push_back({offset, student, 0, o});
  while (present - t.recent.front().offset > window) t.recent.pop_front();
  return true;
}

// Counts a dated attempt by day and by weekday and hour, and widens the periods of the log and of `s`.
void count_day(tally& t, student_stats& s, const usage_log::log_entry& e, outcome o) {
  // `day` is YYYYMMDD: /10000 gives the year, /100 % 100 the month, % 100 the day.
  const long long day = e.day;
  if (day != t.cached_day) {
    t.cached_day = day;
    t.cached_day_counts = &t.days[day];  // std::map nodes never move
    // 1970-01-01 was a Thursday.
    const long long days = usage_log::days_from_civil(day / 10000, static_cast<unsigned>(day / 100 % 100),
                                                      static_cast<unsigned>(day % 100));
    // Adding 7 keeps a negative remainder in range and adding 3 makes Monday 0: day 0 gives 3
    // (Thursday), day -1 gives (-1 + 10) % 7 = 2 (Wednesday).
    t.cached_weekday = static_cast<std::size_t>(((days % 7) + 7 + 3) % 7);
  }
  count(*t.cached_day_counts, o);
  if (t.first_day < 0 || day < t.first_day) t.first_day = day;
  if (day > t.last_day) t.last_day = day;
  if (s.first_day < 0 || day < s.first_day) s.first_day = day;
  if (day > s.last_day) s.last_day = day;
  // The hour from the stamp "Y-MM-DD--HH:MM:SS".
  const std::size_t h = e.date_stamp.size() - 8;
  const int hour = (e.date_stamp[h] - '0') * 10 + (e.date_stamp[h + 1] - '0');
  // An hour read as 24 or more is not counted.
  if (hour < 24) ++t.hours[t.cached_weekday][static_cast<std::size_t>(hour)];
}

// Stamps "Y-MM-DD--HH:MM:SS" in time order: a longer year is later.
bool stamp_before(std::string_view a, std::string_view b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }

// Empty stamps are skipped; stamp_before puts a five-digit year after any four-digit one.
void count_stamp(student_stats& s, std::string_view stamp) {
  if (stamp.empty()) return;
  if (s.first_stamp.empty() || stamp_before(stamp, s.first_stamp)) s.first_stamp.assign(stamp);
  if (s.last_stamp.empty() || stamp_before(s.last_stamp, stamp)) s.last_stamp.assign(stamp);
}

// Each library once per entry, however often the entry names it: a library's mark holds the
// number of the last entry that counted it.
void count_actors(tally& t, std::string_view actors) {
  // Each call gets a fresh number, and marks start at 0 while numbers start at 1, so a mark
  // matches only within the entry that set it.
  ++t.entry_number;
  std::string_view rest = actors;
  while (!rest.empty()) {
    // Libraries are separated by ", ": "A, B, A" counts A once and B once.
    const std::size_t comma = rest.find(", ");
    const std::string_view actor = rest.substr(0, comma);
    // With no separator left this is the last piece, and the loop ends after it.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
    // Empty pieces, as in ", , ", count for nothing.
    if (actor.empty()) continue;
    bool new_actor = false;
    const std::uint32_t n = index_add(t.actor_index, actor, new_actor);
    if (new_actor) {
      t.actors.push_back(0);
      t.actor_marks.push_back(0);
    }
    if (t.actor_marks[n] == t.entry_number) continue;
    t.actor_marks[n] = t.entry_number;
    ++t.actors[n];
  }
}

}  // namespace

void tally_error(tally& t, const error_label& error) {
  // Only the first error line after a failed build labels it; further lines return here.
  if (!t.last_failed) return;
  // One line labels an attempt.
  t.last_failed = false;
  const std::uint32_t student = t.last_student, exercise = t.last_exercise, pair_number = t.last_pair;
  bool added = false;
  // A kind's example is the message of its first line.
  const std::uint32_t kind = index_add(t.kind_index, error.kind, added);
  if (added) {
    t.kinds.emplace_back();
    t.kinds.back().example.assign(error.message);
  }
  error_kind_stats& k = t.kinds[kind];
  ++k.lines;
  ++t.error_lines;
  ++t.students[student].errors;
  ++t.exercises[exercise].errors;
  t.changed_error_exercises.push_back(exercise);
  // Counts the kind's lines per student; a new key means a new student for the kind. The same
  // holds for exercises below.
  ++flat_find(t.kind_students, pair_key(kind, student), added);
  if (added) ++k.students;
  ++flat_find(t.kind_exercises, pair_key(kind, exercise), added);
  if (added) ++k.exercises;
  // Stored as kind + 1 so that 0 still means no label.
  if (t.last_recent) t.recent.back().kind = kind + 1;
  if (t.last_latest) t.pairs[pair_number].latest_kind = kind + 1;
  // An attempt left out of the time order has no place to label.
  if (!t.last_in_list) return;
  pair_stats& pair = t.pairs[pair_number];
  // The number indexes both attempt_kinds and pair_strings, which grow together below.
  long long& number = flat_find(t.labelled_pairs, pair_number, added);
  if (added) {
    number = static_cast<long long>(t.attempt_kinds.size());
    t.attempt_kinds.emplace_back();
    t.pair_strings.emplace_back();
    pair.labelled = true;
    // Sized to the student count only when a student falls past its end.
    if (t.student_labelled_pairs.size() <= student) t.student_labelled_pairs.resize(t.students.size());
    t.student_labelled_pairs[student].push_back(pair_number);
  }
  std::vector<std::uint32_t>& kinds = t.attempt_kinds[static_cast<std::size_t>(number)];
  // The list grows to the pair's attempt count with 0 for unlabelled attempts, and its last slot,
  // the list's newest position, gets this kind.
  kinds.resize(pair.attempts.attempts.size(), 0);
  kinds.back() = kind + 1;
}

namespace {

// Whether kind `a` comes before kind `b` among kinds of equal counts: by text, so that the order of
// the logs read does not change which one a list names.
bool kind_before(const tally& t, std::uint32_t a, std::uint32_t b) { return kind_text(t, a) < kind_text(t, b); }

// The most frequent kind of error of exercise `x`.
void find_top_error(tally& t, std::uint32_t x) {
  // Every kind is scanned, so each call costs the number of kinds. Ties go to the kind whose text
  // sorts first.
  exercise_stats& stats = t.exercises[x];
  stats.top_error = UINT32_MAX;
  stats.top_error_count = 0;
  for (std::uint32_t kind = 0; kind < t.kinds.size(); ++kind) {
    const long long* found = flat_lookup(t.kind_exercises, pair_key(kind, x));
    if (found == nullptr) continue;
    const long long count = *found;
    // Every kept count is at least 1, so the first kind found always beats the reset count of 0.
    if (count > stats.top_error_count || (count == stats.top_error_count && kind_before(t, kind, stats.top_error))) {
      stats.top_error = kind;
      stats.top_error_count = count;
    }
  }
}

// The repeated error density and most repeated kind of `student`, from the strings of the
// student's labelled pairs, taken in the pairs' order.
void count_repeats(tally& t, std::uint32_t student) {
  std::vector<std::uint32_t>& pairs = t.student_labelled_pairs[student];
  // Sorted by pair number so that sums and ties do not depend on the order in which pairs were
  // labelled.
  std::sort(pairs.begin(), pairs.end());
  student_stats& s = t.students[student];
  s.repeated_error_density = 0;
  s.most_repeated_kind = UINT32_MAX;
  s.most_repeats = 0;
  std::vector<std::pair<std::uint32_t, long long>> repeats;  // kind, repeats
  for (const std::uint32_t pair : pairs) {
    const auto number = static_cast<std::size_t>(*flat_lookup(t.labelled_pairs, pair));
    for (const auto& string : t.pair_strings[number]) {
      const std::uint32_t kind = string.first;
      // A string of n builds has n - 1 repeats: a string of 4 gives r = 3 and adds 9 / 4 = 2.25; a
      // string of 1 adds nothing.
      const long long r = string.second - 1;
      s.repeated_error_density += static_cast<double>(r * r) / static_cast<double>(r + 1);
      // A linear search; a student's repeated kinds are usually few.
      auto found = std::find_if(repeats.begin(), repeats.end(), [&](const auto& k) { return k.first == kind; });
      if (found == repeats.end())
        repeats.emplace_back(kind, r);
      else
        found->second += r;
    }
  }
  for (const auto& [kind, r] : repeats) {
    // A kind with no repeats ties 0 with the empty text of UINT32_MAX and does not sort before it,
    // so the kind stays UINT32_MAX then.
    if (r > s.most_repeats || (r == s.most_repeats && kind_before(t, kind, s.most_repeated_kind))) {
      s.most_repeated_kind = kind;
      s.most_repeats = r;
    }
  }
}

// Takes each of `values` out of `sorted` once.
void take_out(std::vector<long long>& sorted, const std::vector<long long>& values) {
  // Precondition: each value is in `sorted`. Equal values go one at a time.
  for (const long long v : values) sorted.erase(std::lower_bound(sorted.begin(), sorted.end(), v));
}

void put_in(std::vector<long long>& sorted, long long value) {
  // upper_bound keeps the vector sorted, placing equal values after those already there.
  sorted.insert(std::upper_bound(sorted.begin(), sorted.end(), value), value);
}

// What pair `p` adds to its exercise and the kinds of error: taken out as its last walk gave
// it (`sign` -1), or put in after a new walk (+1). Notes the exercise and the kinds changed.
void count_walk(tally& t, std::uint32_t p, const std::vector<long long>& fixes, const kind_walk& by_kind, int sign,
                std::vector<std::uint8_t>& exercise_changed, std::vector<std::uint8_t>& kind_changed) {
  const pair_stats& pair = t.pairs[p];
  exercise_stats& x = t.exercises[pair.exercise];
  exercise_changed[pair.exercise] = 1;
  // With sign -1 these must still be the previous walk's `walk` and `counted_ok`; finish_tally
  // calls this before it overwrites them.
  if (pair.walk.open) x.open += sign;
  if (pair.counted_ok) x.reached_ok += sign;
  std::vector<long long>& to_ok = t.exercise_to_ok[pair.exercise];
  const long long attempts_to_ok = pair.walk.attempts_to_first_ok;
  if (sign < 0) {
    take_out(t.exercise_fixes[pair.exercise], fixes);
    // Only a pair that reached a success has attempts to a first success.
    if (attempts_to_ok > 0) take_out(to_ok, {attempts_to_ok});
  } else {
    for (const long long f : fixes) put_in(t.exercise_fixes[pair.exercise], f);
    if (attempts_to_ok > 0) put_in(to_ok, attempts_to_ok);
  }
  for (const auto& [kind, seconds] : by_kind.fixes) {
    kind_changed[kind] = 1;
    if (sign < 0)
      take_out(t.kind_fixes[kind], {seconds});
    else
      put_in(t.kind_fixes[kind], seconds);
  }
}

}  // namespace

std::string_view kind_text(const tally& t, std::uint32_t kind) {
  // An out-of-range kind, UINT32_MAX included, has empty text.
  return kind < t.kind_index.keys.size() ? std::string_view(t.kind_index.keys[kind]) : std::string_view();
}

std::uint32_t index_find(const text_index& index, std::string_view key) {
  if (index.slots.empty()) return UINT32_MAX;
  const std::uint64_t hash = text_hash{}(key);
  // Linear probing stops at a free slot, which always exists because index_add keeps the table at
  // most half full.
  for (std::size_t i = text_slot(hash, index.slots.size());; i = (i + 1) & (index.slots.size() - 1)) {
    const std::uint32_t stored = index.slots[i];
    if (stored == 0) return UINT32_MAX;
    // The stored hash is compared first, so most mismatches skip the string comparison.
    if (index.hashes[stored - 1] == hash && index.keys[stored - 1] == key) return stored - 1;
  }
}

std::uint32_t index_add(text_index& index, std::string_view key, bool& added) {
  // Grows when the new key would fill more than half: an empty table gets 64 slots, and the 33rd
  // key doubles it to 128. Stored hashes are reused, so no string is hashed again.
  if (2 * (index.keys.size() + 1) > index.slots.size()) {
    index.slots.assign(std::max<std::size_t>(64, 2 * index.slots.size()), 0);
    for (std::uint32_t n = 0; n < index.keys.size(); ++n) {
      std::size_t i = text_slot(index.hashes[n], index.slots.size());
      while (index.slots[i] != 0) i = (i + 1) & (index.slots.size() - 1);
      index.slots[i] = n + 1;
    }
  }
  const std::uint64_t hash = text_hash{}(key);
  std::size_t i = text_slot(hash, index.slots.size());
  for (;; i = (i + 1) & (index.slots.size() - 1)) {
    const std::uint32_t stored = index.slots[i];
    if (stored == 0) break;
    if (index.hashes[stored - 1] == hash && index.keys[stored - 1] == key) {
      added = false;
      return stored - 1;
    }
  }
  // `i` is the free slot where the probe stopped, and the new number is the former key count.
  added = true;
  const auto n = static_cast<std::uint32_t>(index.keys.size());
  index.keys.emplace_back(key);
  index.hashes.push_back(hash);
  index.slots[i] = n + 1;
  return n;
}

long long& flat_find(flat_counts& map, std::uint64_t key, bool& added) {
  // The same half-full rule as index_add.
  if (2 * (map.used + 1) > map.slots.size()) {
    std::vector<std::pair<std::uint64_t, long long>> old(std::max<std::size_t>(64, 2 * map.slots.size()));
    // The new empty array replaces the table, and `old` keeps the entries to place again.
    old.swap(map.slots);
    for (const auto& slot : old) {
      if (slot.first == 0) continue;
      std::size_t i = slot_of(slot.first, map.slots.size());
      while (map.slots[i].first != 0) i = (i + 1) & (map.slots.size() - 1);
      map.slots[i] = slot;
    }
  }
  // Stored as key + 1, so that 0 marks a free slot even for key 0.
  const std::uint64_t stored = key + 1;
  std::size_t i = slot_of(stored, map.slots.size());
  while (map.slots[i].first != 0 && map.slots[i].first != stored) i = (i + 1) & (map.slots.size() - 1);
  // Stopping at a free slot means the key is new.
  added = map.slots[i].first == 0;
  if (added) {
    map.slots[i] = {stored, 0};
    ++map.used;
  }
  // Any later insertion may reallocate the array, which ends this reference.
  return map.slots[i].second;
}

const long long* flat_lookup(const flat_counts& map, std::uint64_t key) {
  if (map.slots.empty()) return nullptr;
  const std::uint64_t stored = key + 1;
  // The probe ends at the key or at the first free slot.
  for (std::size_t i = slot_of(stored, map.slots.size());; i = (i + 1) & (map.slots.size() - 1)) {
    if (map.slots[i].first == stored) return &map.slots[i].second;
    if (map.slots[i].first == 0) return nullptr;
  }
}

stamp_number stamp_number_of(std::string_view stamp, long long day) {
  // A valid stamp is "YYYY-MM-DD--hh:mm:ss": its day is already read.
  if (day < 0 || stamp.size() != 20) return 0;
  // Digits at positions 12, 15 and 18 are hh, mm and ss: day D at 14:05:09 gives D * 1000000 +
  // 140509.
  const auto two = [&](std::size_t at) { return (stamp[at] - '0') * 10 + (stamp[at + 1] - '0'); };
  return day * 1000000 + two(12) * 10000 + two(15) * 100 + two(18);
}

outcome outcome_of(const usage_log::log_entry& e) {
  // A fault line is refused whatever outcome fields it carries.
  if (e.kind == usage_log::entry_kind::fault) return outcome::refused;
  if (!e.has_outcome) return outcome::unknown;
  return e.ok ? outcome::ok : outcome::failed;
}

std::string_view exercise_of(std::string_view directory, std::string_view source) {
  const std::size_t slash = directory.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  // A directory ending in '/' has no last component, so the exercise is the source alone.
  if (start == directory.size()) return source;
  // The directory and the source are adjacent in the line, with the '/' between them.
  return std::string_view(directory.data() + start, directory.size() - start + 1 + source.size());
}

// The student is keyed by the entry's own login and uid.
void tally_entry(tally& t, const usage_log::log_entry& e) { tally_entry(t, e, e.login, e.uid); }

void tally_entry(tally& t, const usage_log::log_entry& e, std::string_view login, std::string_view uid) {
  const outcome o = outcome_of(e);
  count(t.total, o);

  const std::uint32_t student = find_student(t, e, login, uid);
  count_stamp(t.students[student], e.date_stamp);
  // Assigned only on change, so repeated groups copy nothing.
  if (t.students[student].group != e.group) t.students[student].group.assign(e.group);
  const std::string_view exercise_name = exercise_of(e.directory, e.source);
  bool added = false;
  const std::uint32_t exercise = find_or_add(t.exercise_index, t.exercises, exercise_name, added, [&] {
    exercise_stats x;
    x.name = exercise_name;
    return x;
  });
  pair_stats& pair = find_pair(t, student, exercise);
  // The flag keeps a pair from being queued twice before finish_tally clears it.
  if (!pair.changed) {
    pair.changed = true;
    t.changed_pairs.push_back(static_cast<std::uint32_t>(&pair - t.pairs.data()));
  }
  // Neither call grows `t.pairs` or `t.students`, so `pair` stays valid; `s` and `x` are taken
  // only after all tables have grown.
  const std::uint32_t group = find_group(t, student, e);
  const std::uint32_t host = find_host(t, e);

  student_stats& s = t.students[student];
  exercise_stats& x = t.exercises[exercise];
  for (outcome_counts* c : {&s.counts, &x.counts, &pair.counts, &t.groups[group].counts, &t.hosts[host].counts})
    count(*c, o);
  const stamp_number stamp = stamp_number_of(e.date_stamp, e.day);
  long long offset = 0;
  // Short-circuit: add_attempt is not called when the offset does not parse.
  const bool in_list = parse_offset(e.time_offset, offset) && add_attempt(pair.attempts, offset, o);
  t.last_latest = in_list && note_time(t, pair, x, e, offset, stamp, o, host);
  t.last_recent = in_list && note_recent(t, offset, student, o);
  if (!in_list) ++t.untimed;
  // These are what tally_error reads to label this attempt.
  t.last_student = student;
  t.last_exercise = exercise;
  t.last_pair = static_cast<std::uint32_t>(&pair - t.pairs.data());
  t.last_failed = o == outcome::failed;
  t.last_in_list = in_list;
  if (e.day < 0) {
    ++t.undated;
  } else {
    count_day(t, s, e, o);
    // A first_stamp of 0 means none was kept yet.
    if (pair.first_stamp == 0 || stamp < pair.first_stamp) pair.first_stamp = stamp;
    pair.last_stamp = std::max(pair.last_stamp, stamp);
  }
  // Fault lines count their rule; build entries count their libraries.
  if (o == outcome::refused)
    count_fault(t, s, x, e.rule);
  else
    count_actors(t, e.actors);
}

void finish_tally(tally& t) {
  // Exercises and kinds may have grown since the previous call.
  t.exercise_fixes.resize(t.exercises.size());
  t.exercise_to_ok.resize(t.exercises.size());
  t.kind_fixes.resize(t.kinds.size());
  std::vector<std::uint8_t> exercise_changed(t.exercises.size(), 0), kind_changed(t.kinds.size(), 0);
  std::vector<std::uint32_t> repeating;  // students whose labelled pairs changed
  for (const std::uint32_t p : t.changed_pairs) {
    pair_stats& pair = t.pairs[p];
    pair.changed = false;
    std::vector<std::uint32_t> no_kinds;
    // Unlabelled pairs walk with an empty list of kinds.
    std::vector<std::uint32_t>& kinds =
        pair.labelled ? t.attempt_kinds[static_cast<std::size_t>(*flat_lookup(t.labelled_pairs, p))] : no_kinds;
    // What the pair's last walk counted is taken back: its attempts are still first in its list.
    if (pair.walked > 0 || pair.counted_ok) {
      std::vector<long long> fixes;
      kind_walk by_kind;
      // Replays the walk over the first `walked` attempts to get back exactly what it added, then
      // subtracts that.
      walk_again(pair.attempts, pair.walked, fixes, kinds, by_kind);
      count_walk(t, p, fixes, by_kind, -1, exercise_changed, kind_changed);
    }
    std::vector<long long> fixes;
    kind_walk by_kind;
    if (pair.labelled) {
      const auto number = static_cast<std::size_t>(*flat_lookup(t.labelled_pairs, p));
      // Newer attempts with no error line get 0.
      kinds.resize(pair.attempts.attempts.size(), 0);
      pair.walk = walk_attempts(pair.attempts, fixes, kinds, by_kind);
      t.pair_strings[number] = std::move(by_kind.strings);
      // Cleared after the move so that by_kind holds a known state; count_walk reads only its
      // fixes.
      by_kind.strings.clear();
      repeating.push_back(pair.student);
    } else {
      pair.walk = walk_attempts(pair.attempts, fixes);
    }
    pair.walked = static_cast<std::uint32_t>(pair.attempts.attempts.size());
    // Kept so that the next call takes out the same reached_ok it put in.
    pair.counted_ok = pair.counts.successes > 0;
    count_walk(t, p, fixes, by_kind, +1, exercise_changed, kind_changed);
  }
  t.changed_pairs.clear();
  const auto class_size = static_cast<long long>(t.students.size());
  for (std::size_t i = 0; i < t.exercises.size(); ++i) {
    exercise_stats& x = t.exercises[i];
    // A new student in the class may make any exercise a stray one.
    x.stray = is_stray(x.students, x.counts.attempts(), class_size);
    // The fix figures change only with the lists, so unchanged exercises keep theirs.
    if (exercise_changed[i] == 0) continue;
    x.fixed = static_cast<long long>(t.exercise_fixes[i].size());
    x.median_fix = nearest_rank(t.exercise_fixes[i], 50);
    x.p90_fix = nearest_rank(t.exercise_fixes[i], 90);
    x.median_attempts_to_ok = nearest_rank(t.exercise_to_ok[i], 50);
  }
  for (std::size_t k = 0; k < t.kinds.size(); ++k) {
    if (kind_changed[k] == 0) continue;
    error_kind_stats& kind = t.kinds[k];
    kind.fixed = static_cast<long long>(t.kind_fixes[k].size());
    kind.median_fix = nearest_rank(t.kind_fixes[k], 50);
    kind.p90_fix = nearest_rank(t.kind_fixes[k], 90);
  }
  std::sort(t.changed_error_exercises.begin(), t.changed_error_exercises.end());
  // Sorted and made unique, since an exercise is queued once per error line.
  t.changed_error_exercises.erase(std::unique(t.changed_error_exercises.begin(), t.changed_error_exercises.end()),
                                  t.changed_error_exercises.end());
  for (const std::uint32_t x : t.changed_error_exercises) find_top_error(t, x);
  t.changed_error_exercises.clear();
  std::sort(repeating.begin(), repeating.end());
  repeating.erase(std::unique(repeating.begin(), repeating.end()), repeating.end());
  for (const std::uint32_t student : repeating) count_repeats(t, student);
}

bool is_stray(long long students, long long attempts, long long class_size) {
  // One student with 3 attempts is not stray in a class of 10: 1 * 20 < 10 fails.
  if (students == 1 && attempts <= 2) return true;
  // Under 5 % of the class, in whole numbers.
  return students < 3 && students * 20 < class_size;
}

std::string rule_label(int rule) {
  static constexpr std::string_view k_labels[] = {
      "",
      "sous-programme apres la fin du programme principal",
      "variables du programme principal avant un sous-programme",
      "sous-programme dans un sous-programme ou un bloc declare",
      "le programme commence par une fonction",
      "procedure principale avec des parametres",
      "end sans le nom de ce qu'il ferme",
      "nom de l'acteur Tarvo mal ecrit",
  };
  static_assert(std::size(k_labels) == usage_log::k_rules + 1);
  // A rule out of range is shown by its number alone: rule 9 gives "9".
  if (rule < 1 || rule > usage_log::k_rules) return std::to_string(rule);
  return std::to_string(rule) + " : " + std::string(k_labels[rule]);
}

std::vector<stuck_student> stuck_students(const tally& t) {
  std::vector<stuck_student> stuck;
  // Without a now, nobody is stuck.
  if (!t.has_now) return stuck;
  for (std::uint32_t i = 0; i < t.pairs.size(); ++i) {
    const pair_stats& pair = t.pairs[i];
    const attempt_walk& w = pair.walk;
    // Skips stray exercises and runs shorter than the rule asks; a run of 0 is skipped even when
    // the rule asks for 0.
    if (t.exercises[pair.exercise].stray || w.run < t.stuck.attempts || w.run == 0) continue;
    // With a window of 1440, a run whose last attempt is 90000 s before now is skipped (90000 >
    // 86400).
    if (t.now - w.run_last > t.stuck.window * 60 || t.now - w.run_first < t.stuck.after * 60) continue;
    // Minutes are whole, rounded down.
    stuck.push_back({i, (t.now - w.run_first) / 60});
  }
  std::sort(stuck.begin(), stuck.end(), [&](const stuck_student& a, const stuck_student& b) {
    const pair_stats &x = t.pairs[a.pair], &y = t.pairs[b.pair];
    if (a.minutes != b.minutes) return a.minutes > b.minutes;
    if (x.walk.run != y.walk.run) return x.walk.run > y.walk.run;
    const std::string &p = t.students[x.student].login, &q = t.students[y.student].login;
    if (p != q) return p < q;
    // Exercise name breaks the last tie, so the order never depends on pair numbers.
    return t.exercises[x.exercise].name < t.exercises[y.exercise].name;
  });
  return stuck;
}

std::vector<identity_conflict> identity_conflicts(const tally& t) {
  // The students' keys are login '\0' uid as logged, whatever the outputs show.
  text_map<std::uint32_t> uids_by_login, logins_by_uid;
  std::vector<std::pair<std::string_view, std::string_view>> parts(t.students.size());
  for (std::size_t i = 0; i < t.students.size(); ++i) {
    const std::string_view key = t.student_index.keys[i];
    const std::size_t nul = key.find('\0');
    // Every student key holds the '\0' that find_student put between login and uid.
    parts[i] = {key.substr(0, nul), key.substr(nul + 1)};
    // Keys are distinct login-uid pairs, so a login counted twice was seen with two uids.
    ++uids_by_login[std::string(parts[i].first)];
    ++logins_by_uid[std::string(parts[i].second)];
  }
  std::vector<identity_conflict> conflicts;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // An empty login or uid is one that was not known, not one shared.
    const bool login = !parts[i].first.empty() && uids_by_login.find(parts[i].first)->second > 1;
    const bool uid = !parts[i].second.empty() && logins_by_uid.find(parts[i].second)->second > 1;
    if (login || uid) conflicts.push_back({static_cast<std::uint32_t>(i), login, uid});
  }
  return conflicts;
}

double success_rate(const outcome_counts& c) {
  // Unknown outcomes are left out and refused ones count as not OK: 3 ok, 1 failed, 1 refused and
  // 2 unknown give 60.
  const long long known = c.successes + c.failures + c.refused;
  return known == 0 ? -1 : 100.0 * static_cast<double>(c.successes) / static_cast<double>(known);
}

}  // namespace report
