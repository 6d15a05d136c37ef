#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/tally.h"

namespace report {

// A site key: the bytes of a file that only root and the log readers' group may read. Whoever has
// it and a login can compute that student's pseudonym, so it stays on the hosts that make reports.
inline constexpr std::size_t k_min_key_bytes = 16, k_max_key_bytes = 4096;

// Reads the key file at `path` into `key`: a regular file of `k_min_key_bytes` to
// `k_max_key_bytes` bytes, all of them the key. Returns "" or "<path>: <what is wrong>".
std::string read_key_file(const std::string& path, std::string& key);

// HMAC-SHA-256 of `message` under `key` (nettle's).
std::array<std::uint8_t, 32> hmac_sha256(std::string_view key, std::string_view message);

// The pseudonym of the student who logged `login` with `uid`, exactly as logged:
// "etudiant-" and 12 lower-case hex digits, the first 6 bytes of the HMAC under `key` of
// "orvik student\0", the login's length as 8 bytes (most significant first), the login, the uid.
// The length makes the split between login and uid unambiguous, whatever bytes they hold.
std::string student_pseudonym(std::string_view key, std::string_view login, std::string_view uid);

// The pseudonym of a uid, so that rows sharing a uid still show it: "uid-" and 12 hex digits
// of the HMAC of "orvik uid\0" and the uid. Its own tag keeps it apart from every student's.
std::string uid_pseudonym(std::string_view key, std::string_view uid);

// A pseudonym that `given` (name -> pseudonym) gives to two different names, or "" when each
// name has its own. With 48 bits, a million names share one about once in 500 keys.
std::string shared_pseudonym(const text_map<std::string>& given);

}  // namespace report
