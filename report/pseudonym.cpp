/*
 * Reads the site key and derives pseudonyms from it with HMAC-SHA-256. Each message starts with a
 * tag that keeps student and uid messages apart, and the first six bytes of the digest become
 * twelve hex digits after a prefix. shared_pseudonym looks through a finished name-to-pseudonym
 * map for one pseudonym given to two names.
 */
#include "report/pseudonym.h"

#include <fcntl.h>
#include <nettle/hmac.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <unordered_set>

namespace report {
namespace {

// The domain tags: a student's message and a uid's never read as one another.
constexpr std::string_view k_student_tag("orvik student\0", 14), k_uid_tag("orvik uid\0", 10);

// Six bytes are 48 bits, written as 12 hex digits.
constexpr std::size_t k_pseudonym_bytes = 6;

std::string hex_prefix(std::string_view prefix, const std::array<std::uint8_t, 32>& digest) {
  constexpr char k_digits[] = "0123456789abcdef";
  std::string out(prefix);
  for (std::size_t i = 0; i < k_pseudonym_bytes; ++i) {
    // High nibble first, so byte 0xa7 is written "a7".
    out += k_digits[digest[i] >> 4];
    out += k_digits[digest[i] & 0xf];
  }
  return out;
}

// Closes a descriptor on every way out.
struct fd_closer {
  int fd;
  ~fd_closer() { ::close(fd); }
};

}  // namespace

std::string read_key_file(const std::string& path, std::string& key) {
  // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return path + ": " + std::strerror(errno);
  // From here on, each early return closes fd through closer.
  const fd_closer closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return path + ": " + std::strerror(errno);
  // Tested on the open descriptor rather than the path, so the file checked is the file read.
  if (!S_ISREG(st.st_mode)) return path + ": not a regular file";
  // One byte more than a key may hold tells a file that is too long.
  std::string bytes(k_max_key_bytes + 1, '\0');
  std::size_t got = 0;
  // Loops until end of file or until the buffer is full, going round again after EINTR and after
  // short reads.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return path + ": " + std::strerror(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // got can exceed k_max_key_bytes only by the one extra byte, which the file filled.
  if (got > k_max_key_bytes) return path + ": longer than " + std::to_string(k_max_key_bytes) + " bytes";
  if (got < k_min_key_bytes) {
    return path + ": " + std::to_string(got) + " bytes, fewer than the " + std::to_string(k_min_key_bytes) +
           " a key needs";
  }
  bytes.resize(got);
  key = std::move(bytes);
  return "";
}

std::array<std::uint8_t, 32> hmac_sha256(std::string_view key, std::string_view message) {
  static_assert(SHA256_DIGEST_SIZE == 32);
  hmac_sha256_ctx ctx;
  hmac_sha256_set_key(&ctx, key.size(), reinterpret_cast<const std::uint8_t*>(key.data()));
  hmac_sha256_update(&ctx, message.size(), reinterpret_cast<const std::uint8_t*>(message.data()));
  std::array<std::uint8_t, 32> digest{};
  hmac_sha256_digest(&ctx, digest.size(), digest.data());
  return digest;
}

std::string student_pseudonym(std::string_view key, std::string_view login, std::string_view uid) {
  std::string message(k_student_tag);
  const std::uint64_t length = login.size();
  // Eight bytes, most significant first: a login of 5 bytes gives 00 00 00 00 00 00 00 05, so
  // login "ab" with uid "c" and login "a" with uid "bc" make different messages.
  for (int shift = 56; shift >= 0; shift -= 8) message += static_cast<char>((length >> shift) & 0xff);
  message += login;
  message += uid;
  return hex_prefix("etudiant-", hmac_sha256(key, message));
}

std::string uid_pseudonym(std::string_view key, std::string_view uid) {
  std::string message(k_uid_tag);
  // No length is needed, since the uid is all that follows the tag.
  message += uid;
  return hex_prefix("uid-", hmac_sha256(key, message));
}

std::string shared_pseudonym(const text_map<std::string>& given) {
  // seen holds views of the strings in given, which stay valid while the loop runs because given
  // is not changed.
  std::unordered_set<std::string_view> seen;
  seen.reserve(given.size());
  for (const auto& [name, pseudonym] : given) {
    // The first repeat met is returned, so which pseudonym is reported depends on the map's order
    // of iteration.
    if (!seen.insert(pseudonym).second) return pseudonym;
  }
  return "";
}

}  // namespace report
