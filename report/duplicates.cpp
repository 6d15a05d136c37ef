#include "report/duplicates.h"

#include <sys/random.h>

#include <cerrno>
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
  return value;
}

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

bool seen_before(duplicate_filter& filter, std::string_view host, std::string_view record) {
  if (filter.latest == nullptr || filter.latest_host != host) {
    filter.latest = &filter.hosts[std::string(host)];
    filter.latest_host.assign(host);
  }
  host_records& seen = *filter.latest;
  const std::uint64_t hash = record_hash(filter.hash, record);
  if (seen.hashes.contains(hash)) return true;
  if (filter.memory == 0) return false;
  if (seen.ring.size() < filter.memory) {
    seen.ring.push_back(hash);
  } else {
    // The oldest record leaves the ring.
    seen.hashes.erase(seen.ring[seen.next]);
    seen.ring[seen.next] = hash;
    seen.next = (seen.next + 1) % filter.memory;
  }
  seen.hashes.insert(hash);
  return false;
}

}  // namespace report
