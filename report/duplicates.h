#pragma once

#include <nettle/umac.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Syslog records that arrive twice. Forwarding from a lab machine to the central host delivers
// each record at least once: a lab daemon restarted while the central host is away sends again
// what it had sent but not seen acknowledged. Such a copy is the same line in the central file:
// the same stamp (the sender's), host, tag with its process ID, and text.

namespace report {

// How many of each host's latest records a copy is looked for among.
inline constexpr std::size_t k_duplicate_memory = 100000;

// The latest records of one host, as keyed 64-bit hashes: in a ring, oldest first from `next`,
// and in a set for the lookup. A copy is never added, so no hash is in the ring twice.
struct host_records {
  std::vector<std::uint64_t> ring;
  std::size_t next = 0;
  std::unordered_set<std::uint64_t> hashes;
};

// The records seen, by host. The hashes are keyed with random bytes drawn at start, so that no
// one can write a record whose hash matches another's: two different records share a hash by
// chance alone, less than once in 10^9 over a million records of a host.
struct duplicate_filter {
  umac64_ctx hash{};
  std::size_t memory = k_duplicate_memory;
  std::unordered_map<std::string, host_records> hosts;
  std::string latest_host;  // records come in runs of one host
  host_records* latest = nullptr;
};

// Draws the key; returns "" or what failed.
std::string start_duplicate_filter(duplicate_filter& filter);

// Whether `record`, a whole line of orvik's from `host`, is a copy of one among that host's
// latest `filter.memory` records; remembers it when it is not.
bool seen_before(duplicate_filter& filter, std::string_view host, std::string_view record);

}  // namespace report
