#include "report/duplicates.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace report {
namespace {

std::uint64_t record_hash(umac64_ctx& hash, std::string_view record) {
  // The same nonce each time: the hash of a record is then the same from one record to the next.
  static constexpr std::uint8_t k_nonce[8] = {};
  umac64_set_nonce(&hash, sizeof k_nonce, k_nonce);
  umac64_update(&hash, record.size(), reinterpret_cast<const std::uint8_t*>(record.data()));
  std::uint8_t digest[8];
  umac64_digest(&hash, sizeof digest, digest);
  std::uint64_t value = 0;
  std::memcpy(&value, digest, sizeof value);
  return value == 0 ? 1 : value;
}

std::size_t home_slot(std::uint64_t hash, const std::vector<std::uint64_t>& slots) {
  return static_cast<std::size_t>(hash) & (slots.size() - 1);
}

std::size_t next_slot(std::size_t slot, const std::vector<std::uint64_t>& slots) {
  return (slot + 1) & (slots.size() - 1);
}

bool contains(const std::vector<std::uint64_t>& slots, std::uint64_t hash) {
  if (slots.empty()) return false;
  for (std::size_t i = home_slot(hash, slots); slots[i] != 0; i = next_slot(i, slots)) {
    if (slots[i] == hash) return true;
  }
  return false;
}

void insert(std::vector<std::uint64_t>& slots, std::uint64_t hash) {
  std::size_t i = home_slot(hash, slots);
  while (slots[i] != 0) i = next_slot(i, slots);
  slots[i] = hash;
}

// Takes `hash` out, moving back the hashes after it that it had pushed on, so that every hash
// stays reachable from its home slot without gaps.
void erase(std::vector<std::uint64_t>& slots, std::uint64_t hash) {
  std::size_t gap = home_slot(hash, slots);
  // Every hash indexed is in the set, so the probe ends on it; a set without it is left alone.
  while (slots[gap] != hash) {
    if (slots[gap] == 0) return;
    gap = next_slot(gap, slots);
  }
  slots[gap] = 0;
  for (std::size_t i = next_slot(gap, slots); slots[i] != 0; i = next_slot(i, slots)) {
    const std::size_t home = home_slot(slots[i], slots);
    // Whether `home` lies cyclically in (gap, i]: the hash at i may stay where it is.
    const bool stays = gap < i ? (home > gap && home <= i) : (home > gap || home <= i);
    if (stays) continue;
    slots[gap] = slots[i];
    slots[i] = 0;
    gap = i;
  }
}

// The records of one stamp compared one by one, at most: past them, the set is used.
constexpr std::size_t k_few_at_latest = 32;

// Brings the set up to date with the ring: every record still remembered is in it, and it is at
// most half full with one more.
void index_ring(host_records& seen, std::size_t memory) {
  const std::uint64_t oldest = seen.count > memory ? seen.count - memory : 0;
  std::uint64_t from = std::max(seen.indexed, oldest);
  if (seen.slots.size() < 2 * (seen.count - oldest + 1)) {
    std::size_t size = seen.slots.empty() ? 64 : seen.slots.size();
    while (size < 2 * (seen.count - oldest + 1)) size *= 2;
    seen.slots.assign(size, 0);
    from = oldest;
  }
  for (std::uint64_t n = from; n < seen.count; ++n) insert(seen.slots, seen.ring[n % memory]);
  seen.indexed = seen.count;
}

// Adds record `hash` to the ring, the oldest leaving it (and the set) once it is full.
void remember(host_records& seen, std::size_t memory, std::uint64_t hash) {
  if (seen.ring.size() < memory) {
    seen.ring.push_back(hash);
  } else {
    const std::uint64_t leaving = seen.count - memory;
    std::uint64_t& place = seen.ring[leaving % memory];
    if (leaving < seen.indexed) erase(seen.slots, place);
    place = hash;
  }
  ++seen.count;
}

constexpr long long k_month = 100000000;  // a month in the key of a stamp without a year

// The key of a stamp without a year ("Mar  4 09:10:01"), given the year of the three around the
// host's latest stamp that puts it nearest, so that the stamps go on in order into January. A
// copy then has its original's key unless the host's stamps moved on by half a year in between.
long long ordered_key(host_records& seen, long long key) {
  if (key >= 13 * k_month) return key;  // one with its year
  if (seen.latest_key == LLONG_MIN) return key;
  const long long year_length = 13 * k_month, latest_year = seen.latest_key / year_length;
  long long best = key + latest_year * year_length;
  for (const long long year : {latest_year - 1, latest_year + 1}) {
    const long long candidate = key + year * year_length;
    if (std::llabs(candidate - seen.latest_key) < std::llabs(best - seen.latest_key)) best = candidate;
  }
  return best;
}

int digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

}  // namespace

std::string start_duplicate_filter(duplicate_filter& filter) {
  std::uint8_t key[UMAC_KEY_SIZE];
  std::size_t got = 0;
  while (got < sizeof key) {
    const ssize_t n = ::getrandom(key + got, sizeof key - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::string("random bytes for the duplicate records' key: ") + std::strerror(errno);
    }
    got += static_cast<std::size_t>(n);
  }
  umac64_set_key(&filter.hash, key);
  return "";
}

long long stamp_key(std::string_view stamp) {
  long long key = 0;
  if (!stamp.empty() && stamp[0] >= '0' && stamp[0] <= '9') {
    // YYYY-MM-DDThh:mm:ss: its first 14 digits, the offset and fraction left out.
    int digits = 0;
    for (std::size_t i = 0; i < stamp.size() && digits < 14; ++i) {
      if (stamp[i] < '0' || stamp[i] > '9') continue;
      key = key * 10 + digit(stamp[i]);
      ++digits;
    }
    return key;
  }
  // Mmm dd hh:mm:ss, of no year: the month's number, then the digits of the day and time.
  static constexpr std::string_view k_months = "JanFebMarAprMayJunJulAugSepOctNovDec";
  const std::size_t month = stamp.size() >= 3 ? k_months.find(stamp.substr(0, 3)) : std::string_view::npos;
  for (std::size_t i = 3; i < stamp.size() && i < 15; ++i) {
    if (stamp[i] >= '0' && stamp[i] <= '9') key = key * 10 + digit(stamp[i]);
  }
  const long long number =
      month == std::string_view::npos || month % 3 != 0 ? 0 : static_cast<long long>(month / 3 + 1);
  return number * k_month + key;
}

bool seen_before(duplicate_filter& filter, std::string_view host, std::string_view stamp, std::string_view record) {
  if (filter.memory == 0) return false;
  if (filter.latest == UINT32_MAX || filter.host_index.keys[filter.latest] != host) {
    bool added = false;
    filter.latest = index_add(filter.host_index, host, added);
    if (added) filter.hosts.emplace_back();
  }
  host_records& seen = filter.hosts[filter.latest];
  const std::uint64_t hash = record_hash(filter.hash, record);
  const long long key = ordered_key(seen, stamp_key(stamp));
  const std::uint64_t number = seen.count, oldest = number > filter.memory ? number - filter.memory : 0;
  if (key > seen.latest_key) {
    seen.latest_key = key;
    seen.at_latest.clear();
  } else if (key == seen.latest_key && seen.at_latest.size() <= k_few_at_latest) {
    for (const auto& [n, h] : seen.at_latest) {
      if (n >= oldest && h == hash) return true;
    }
  } else {
    index_ring(seen, filter.memory);
    if (contains(seen.slots, hash)) return true;
  }
  // Left out of the set until a record needs it.
  remember(seen, filter.memory, hash);
  if (key == seen.latest_key && seen.at_latest.size() <= k_few_at_latest) seen.at_latest.emplace_back(number, hash);
  return false;
}

}  // namespace report
