#pragma once

#include <nettle/umac.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "report/tally.h"

// Syslog records that arrive twice. Forwarding from a lab machine to the central host delivers
// each record at least once: a lab daemon restarted while the central host is away sends again
// what it had sent but not seen acknowledged. Such a copy is the same line in the central file:
// the same stamp (the sender's), host, tag with its process ID, and text.

namespace report {

// How many of each host's latest records a copy is looked for among.
inline constexpr std::size_t k_duplicate_memory = 100000;

// The latest records of one host, as keyed 64-bit hashes (never 0), numbered from 0 as they come.
// Records come in the order of their stamps, nearly always: a record whose stamp is later than
// every stamp of its host's before it cannot be a copy, and one with the latest stamp is looked
// for among the few records of that stamp. Only a record with an earlier stamp (a copy, a clock
// set back) needs the whole memory: the set of hashes is brought up to date then, and
// stays untouched, with the cache misses it would cost, while the stamps move on.
struct host_records {
  std::vector<std::uint64_t> ring;   // the latest records: record n at n % memory
  std::uint64_t count = 0;           // records remembered
  std::uint64_t indexed = 0;         // the records before this one still in the ring are in `slots`
  std::vector<std::uint64_t> slots;  // open addressing, 0 for a free slot, a power of two in size
  long long latest_key = LLONG_MIN;  // the latest stamp, as `stamp_key` orders it
  std::vector<std::pair<std::uint64_t, std::uint64_t>> at_latest;  // number and hash, of that stamp
};

// The records seen, by host. The hashes are keyed with random bytes drawn at start, so that no
// one can write a record whose hash matches another's: two different records of a host share a
// hash by chance alone, less than once in 10^8 over 100,000 records.
struct duplicate_filter {
  umac64_ctx hash{};
  std::size_t memory = k_duplicate_memory;
  text_index host_index;
  std::vector<host_records> hosts;    // by number in `host_index`
  std::uint32_t latest = UINT32_MAX;  // records come in runs of one host
};

// Draws the key; returns "" or what failed.
std::string start_duplicate_filter(duplicate_filter& filter);

// A number that orders the stamps of syslog lines by time, in both formats, to the second:
// "Mar  4 09:10:01" and "2024-03-04T09:10:01.000412+01:00". Any text has one, the same for the
// same text, so that a copy always has its original's.
long long stamp_key(std::string_view stamp);

// Whether `record`, a whole line of orvik's from `host`, stamped `stamp`, is a copy of one among
// that host's latest `filter.memory` records; remembers it when it is not.
bool seen_before(duplicate_filter& filter, std::string_view host, std::string_view stamp, std::string_view record);

}  // namespace report
