/*
 * Tests the HMAC-SHA256 function, the student and uid pseudonyms built on it,
 * report::shared_pseudonym, which finds a pseudonym given to two names, and report::read_key_file.
 * Digests are compared as lowercase hex, and fixed expected pseudonyms keep their encoding from
 * changing.
 */
#include "report/pseudonym.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "test_files.h"

namespace {

using namespace std::string_literals;

// Each byte becomes two lowercase hex digits, so a 32-byte digest gives 64 characters. byte holds
// the two digits plus the terminating NUL.
std::string hex(const std::array<std::uint8_t, 32>& digest) {
  std::string out;
  char byte[3];
  for (const std::uint8_t b : digest) {
    std::snprintf(byte, sizeof byte, "%02x", b);
    out += byte;
  }
  return out;
}

// Each pair of hex digits becomes one byte. A lone last digit is ignored, since i + 1 must stay
// inside the text.
std::string bytes_from_hex(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
  return out;
}

// The cases come from RFC 4231, as the test's name says. The 131-byte keys are longer than
// SHA-256's 64-byte block, which HMAC first hashes down.
TEST(HmacSha256, Rfc4231TestCases) {
  const std::string key_aa_131(131, '\xaa');
  const struct {
    const char* name;
    std::string key, data, expected;
  } cases[] = {
      {"1", std::string(20, '\x0b'), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"2", "Jefe", "what do ya want for nothing?", "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"3", std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"4", bytes_from_hex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"6", key_aa_131, "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"7", key_aa_131,
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
       "hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hex(report::hmac_sha256(c.key, c.data)), c.expected);
  }
}

// The pseudonyms of a site stay what they were from one version of orvik-report to the next: a
// change of their encoding would give every student a new one. These values were computed apart
// from orvik-report, by openssl's HMAC over the encoding as written in pseudonym.h.
TEST(Pseudonyms, EncodingIsFixed) {
  const std::string key = "0123456789abcdef";
  EXPECT_EQ(report::student_pseudonym(key, "alice", "1001"), "etudiant-eb7a49cfabb6");
  // The login's length tells where the login ends: the same bytes split elsewhere are another student.
  EXPECT_EQ(report::student_pseudonym(key, "alice1", "001"), "etudiant-39e3d43b3602");
  // An empty login still has a fixed pseudonym of its own.
  EXPECT_EQ(report::student_pseudonym(key, "", "1001"), "etudiant-62455272a843");
  // uid pseudonyms start with uid- instead and are built from the uid alone.
  EXPECT_EQ(report::uid_pseudonym(key, "1001"), "uid-4a257ffe7cbc");
}

TEST(Pseudonyms, FormatAndWhatTellsThemApart) {
  const std::string key(32, 'k'), other_key(32, 'K');
  // Each pseudonym is its prefix followed by exactly 12 lowercase hex digits.
  const std::regex student("etudiant-[0-9a-f]{12}"), uid("uid-[0-9a-f]{12}");
  const std::string alice = report::student_pseudonym(key, "alice", "1001");
  EXPECT_TRUE(std::regex_match(alice, student)) << alice;
  EXPECT_TRUE(std::regex_match(report::uid_pseudonym(key, "1001"), uid));
  // A login holding a NUL, a 0xff byte and #, with an empty uid, still yields the usual form. The
  // 3 passed to std::string keeps the NUL.
  EXPECT_TRUE(std::regex_match(report::student_pseudonym(key, std::string("\0\xff#", 3), ""), student));
  const struct {
    const char* what;
    std::string pseudonym;
  } others[] = {
      {"another key", report::student_pseudonym(other_key, "alice", "1001")},
      {"the login in another letter case", report::student_pseudonym(key, "Alice", "1001")},
      {"another uid", report::student_pseudonym(key, "alice", "1002")},
      {"login and uid swapped", report::student_pseudonym(key, "1001", "alice")},
      // A login that is the text of another's pseudonym is just another login.
      {"a login that is alice's pseudonym", report::student_pseudonym(key, alice, "1001")},
  };
  // Changing the key, the login's letter case or the uid, or swapping login and uid, each gives
  // another pseudonym.
  for (const auto& o : others) EXPECT_NE(o.pseudonym, alice) << o.what;
  // The same key, login and uid give the same pseudonym on every call.
  EXPECT_EQ(report::student_pseudonym(key, "alice", "1001"), alice);
  EXPECT_NE(report::uid_pseudonym(key, "1001"), report::uid_pseudonym(other_key, "1001"));
}

// Keys are login, NUL, uid for students and the uid alone for uids. The s suffix makes each joined
// literal a std::string whose length keeps the NUL. A pseudonym is returned only when two keys map
// to it, as the two letter cases of alice with uid 1001 do; otherwise the result is empty.
TEST(SharedPseudonym, FoundOnlyWhenTwoNamesHaveOne) {
  const struct {
    report::text_map<std::string> given;
    std::string expected;
  } cases[] = {
      {{}, ""},
      {{{"alice\0"
         "1001"s,
         "etudiant-000000000001"}},
       ""},
      {{{"alice\0"
         "1001"s,
         "etudiant-000000000001"},
        {"bob\0"
         "1002"s,
         "etudiant-000000000002"}},
       ""},
      {{{"alice\0"
         "1001"s,
         "etudiant-000000000001"},
        {"bob\0"
         "1002"s,
         "etudiant-000000000002"},
        {"Alice\0"
         "1001"s,
         "etudiant-000000000001"}},
       "etudiant-000000000001"},
      {{{"1001", "uid-aaaaaaaaaaaa"}, {"1002", "uid-aaaaaaaaaaaa"}}, "uid-aaaaaaaaaaaa"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(report::shared_pseudonym(c.given), c.expected);
  }
}

TEST(ReadKeyFile, RegularFilesOf16To4096BytesOnly) {
  const test_support::temp_dir dir;
  // The 24 bytes include NULs, a line end and a 0xff byte. Passing the length keeps all of them,
  // and the key must come back as the same raw bytes.
  const std::string binary("\0\n\xff key with every byte \r\0", 24);
  dir.write("k16", std::string(16, 'x'));
  dir.write("k15", std::string(15, 'x'));
  dir.write("k4096", std::string(4096, 'y'));
  dir.write("k4097", std::string(4097, 'y'));
  dir.write("binary", binary);
  dir.write("empty", "");
  ASSERT_EQ(::mkdir((dir.path + "/dir").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((dir.path + "/fifo").c_str(), 0644), 0);
  // The link to k16 is followed and read as k16's key.
  ASSERT_EQ(::symlink("k16", (dir.path + "/link").c_str()), 0);
  const struct {
    std::string name, key, error;
  } cases[] = {
      {"k16", std::string(16, 'x'), ""},
      {"k4096", std::string(4096, 'y'), ""},
      {"binary", binary, ""},
      {"link", std::string(16, 'x'), ""},
      {"k15", "", "15 bytes, fewer than the 16 a key needs"},
      {"empty", "", "0 bytes, fewer than the 16 a key needs"},
      {"k4097", "", "longer than 4096 bytes"},
      {"dir", "", "not a regular file"},
      {"fifo", "", "not a regular file"},  // refused at once, without waiting for a writer
      {"missing", "", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string key = "before";
    const std::string path = dir.path + "/" + c.name;
    // Errors come as the path, a colon and the reason, and on an error the key keeps its earlier
    // value, before.
    const std::string error = report::read_key_file(path, key);
    EXPECT_EQ(error, c.error.empty() ? "" : path + ": " + c.error);
    EXPECT_EQ(key, c.error.empty() ? c.key : "before");
  }
}

}  // namespace
