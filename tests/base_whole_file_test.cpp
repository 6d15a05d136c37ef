/*
 * Tests the file writers. write_whole_file replaces a file's content or returns "path: reason".
 * The pending-file calls must run open, then appends, then commit or discard; rows gather in a
 * hidden temporary file beside the target, which changes only at the commit.
 * remove_pending_leftovers deletes temporary files that an interrupted run left behind. The checks
 * look at modes, owners, symbolic links, failures and the directory listing, which must show no
 * stray temporary file afterwards.
 */
#include "base/whole_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

// The names in `dir`, sorted, hidden ones included.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Uses lstat, so a link's own mode is read, and keeps the setuid, setgid and sticky bits as well
// as the permissions.
unsigned mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return static_cast<unsigned>(st.st_mode & 07777);
}

// A symbolic link counts as false here, even one that points at a regular file.
bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Sets the umask for the scope.
struct scoped_umask {
  // The mask that umask returned on entry, put back when the scope ends.
  mode_t saved;
  explicit scoped_umask(const mode_t mask) : saved(::umask(mask)) {}
  ~scoped_umask() { ::umask(saved); }
};

TEST(WriteWholeFile, ReplacesAFileKeepingItsMode) {
  const scoped_umask mask(077);  // the mode kept is the file's, not one made from the umask
  for (const unsigned mode : {0600u, 0640u, 0664u, 0444u, 0755u}) {
    SCOPED_TRACE(mode);
    const test_support::temp_dir dir;
    const std::string path = dir.write("out.csv", "old content, longer than the new\n");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    // Root can write past a 0444 mode, so only other users see the refusal.
    if (mode == 0444u && ::geteuid() != 0) {
      // Its owner made it read-only: it stays.
      EXPECT_EQ(base::write_whole_file(path, "new\n"), path + ": Permission denied");
      EXPECT_EQ(test_support::read_file(path), "old content, longer than the new\n");
      continue;
    }
    EXPECT_EQ(base::write_whole_file(path, "new\n"), "");
    EXPECT_EQ(test_support::read_file(path), "new\n");
    EXPECT_EQ(mode_of(path), mode);
    // The directory holds only the target, so no temporary file was left behind.
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"out.csv"});
  }
}

TEST(WriteWholeFile, AnotherUsersFileGivesNoMode) {
  // A student's file planted at the page's path, open to everyone, must not make the page so.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file of another user here";
  const scoped_umask mask(022);
  const test_support::temp_dir dir;
  const std::string path = dir.write("page.html", "planted\n");
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  // Uid 65534 makes the file another user's, and 0666 makes it writable by all.
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  EXPECT_EQ(base::write_whole_file(path, "new\n"), "");
  EXPECT_EQ(test_support::read_file(path), "new\n");
  // 0644 is the new-file mode under umask 022, and the owner checked below becomes the writer.
  // Both show the planted file was replaced, not rewritten in place.
  EXPECT_EQ(mode_of(path), 0644u);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

TEST(WriteWholeFile, ANewFileTakes0644LessTheUmask) {
  const struct {
    mode_t umask;
    unsigned expected;
  } cases[] = {{022, 0644}, {077, 0600}, {002, 0644}, {0, 0644}, {0277, 0400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    const test_support::temp_dir dir;
    // The directory is made before the umask changes, so a mask such as 0277 bears only on the
    // file written.
    const scoped_umask mask(c.umask);
    EXPECT_EQ(base::write_whole_file(dir.path + "/page.html", "<p>\n"), "");
    EXPECT_EQ(test_support::read_file(dir.path + "/page.html"), "<p>\n");
    EXPECT_EQ(mode_of(dir.path + "/page.html"), c.expected);
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"page.html"});
  }
}

TEST(WriteWholeFile, ASymbolicLinkAtThePathIsReplacedNeverFollowed) {
  const scoped_umask mask(022);
  const struct {
    std::string label, link_target;
  } cases[] = {
      {"a link to a file", "elsewhere/victim"},
      {"a dangling link", "elsewhere/nothing"},
      {"a link to a directory", "elsewhere"},
      {"a link to itself", "out.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const test_support::temp_dir dir;
    ASSERT_EQ(::mkdir((dir.path + "/elsewhere").c_str(), 0755), 0);
    const std::string victim = dir.write("elsewhere/victim", "must not change\n");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    const std::string path = dir.path + "/out.csv";
    ASSERT_EQ(::symlink(c.link_target.c_str(), path.c_str()), 0);
    EXPECT_EQ(base::write_whole_file(path, "new\n"), "");
    EXPECT_TRUE(is_regular_file(path));
    EXPECT_EQ(test_support::read_file(path), "new\n");
    // 0644 is the new-file mode under umask 022, not the victim's 0600, which also shows nothing
    // was copied from the link's target.
    EXPECT_EQ(mode_of(path), 0644u);
    EXPECT_EQ(test_support::read_file(victim), "must not change\n");
    EXPECT_EQ(mode_of(victim), 0600u);
    EXPECT_EQ(names_in(dir.path + "/elsewhere"), std::vector<std::string>{"victim"});
    // No temporary file may remain beside the link or inside the directory it pointed to.
    EXPECT_EQ(names_in(dir.path), (std::vector<std::string>{"elsewhere", "out.csv"}));
  }
}

TEST(WriteWholeFile, AFailureLeavesTheTargetAsItWasAndNoTemporaryFile) {
  const struct {
    std::string label;
    std::string name;  // under the directory
    std::string expected_error;
    // Root can write into a 0555 directory, so that case runs only for other users.
    bool needs_non_root;
  } cases[] = {
      {"a missing directory", "missing/out.csv", "missing/out.csv: No such file or directory", false},
      {"a file as the directory", "file/out.csv", "file/out.csv: Not a directory", false},
      {"a directory at the path", "sub", "sub: Is a directory", false},
      {"a FIFO at the path", "fifo", "fifo: not a regular file", false},
      {"a directory it may not write to", "locked/out.csv", "locked/out.csv: Permission denied", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.needs_non_root && ::geteuid() == 0) continue;  // root writes anywhere
    const test_support::temp_dir dir;
    // Working in the directory makes the names relative, and each error begins with that relative
    // name.
    const test_support::scoped_cwd cwd(dir.path);
    dir.write("file", "kept\n");
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    ASSERT_EQ(::mkdir("locked", 0755), 0);
    dir.write("locked/out.csv", "kept\n");
    ASSERT_EQ(::chmod("locked", 0555), 0);
    const std::vector<std::string> before = names_in(dir.path);
    // Each reason is the system's error text, except that a FIFO is refused as "not a regular
    // file".
    EXPECT_EQ(base::write_whole_file(c.name, "new\n"), c.expected_error);
    EXPECT_EQ(names_in(dir.path), before);
    EXPECT_EQ(names_in(dir.path + "/locked"), std::vector<std::string>{"out.csv"});
    EXPECT_EQ(test_support::read_file("locked/out.csv"), "kept\n");
    EXPECT_TRUE(names_in("sub").empty());
    // Gives the write bit back so the temporary directory can be removed.
    ASSERT_EQ(::chmod("locked", 0755), 0);
  }
}

TEST(WriteWholeFile, AWriteThatFailsHalfwayLeavesTheTargetAsItWas) {
  const test_support::temp_dir dir;
  const std::string path = dir.write("out.csv", "old\n");
  // A file size limit makes the write fail with EFBIG after 4 KiB, as a full disk would.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ keeps the process alive, so the write returns EFBIG and the error is
  // reported.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Only the soft limit drops, so setting it back to the saved value is always allowed. It is
  // restored right after the call, so nothing else the test writes is cut short.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string error = base::write_whole_file(path, std::string(100000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(error, path + ": File too large");
  EXPECT_EQ(test_support::read_file(path), "old\n");
  EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"out.csv"});
}

TEST(PendingFile, TheTargetChangesOnlyAtTheCommitAndNeverHalfway) {
  const test_support::temp_dir dir;
  const std::string path = dir.write("builds.csv", "old\n");
  {
    base::pending_file file;
    ASSERT_EQ(base::open_pending_file(file, path), "");
    base::append_to_pending_file(file, "first\n");
    // An empty append leaves the gathered rows unchanged.
    base::append_to_pending_file(file, "");
    base::append_to_pending_file(file, "second\n");
    EXPECT_EQ(test_support::read_file(path), "old\n");
    // The rows go to one hidden file beside the target, readable by its owner only.
    const std::vector<std::string> names = names_in(dir.path);
    ASSERT_EQ(names.size(), 2u);
    // The temporary name is the target's name with a dot before it and a suffix after it.
    EXPECT_TRUE(names[0].starts_with(".builds.csv.")) << names[0];
    EXPECT_EQ(mode_of(dir.path + "/" + names[0]), 0600u);
    EXPECT_EQ(test_support::read_file(dir.path + "/" + names[0]), "first\nsecond\n");
    EXPECT_EQ(base::commit_pending_file(file), "");
    EXPECT_EQ(test_support::read_file(path), "first\nsecond\n");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"builds.csv"});
    // Appending after the commit is a fault of the caller, reported by the next commit.
    base::append_to_pending_file(file, "late\n");
    // The target keeps the committed content after this failed commit.
    EXPECT_EQ(base::commit_pending_file(file), path + ": Bad file descriptor");
    EXPECT_EQ(test_support::read_file(path), "first\nsecond\n");
  }
  for (const bool discard : {true, false}) {
    SCOPED_TRACE(discard ? "discarded" : "destroyed uncommitted");
    {
      base::pending_file file;
      ASSERT_EQ(base::open_pending_file(file, path), "");
      base::append_to_pending_file(file, "half\n");
      // Both discarding and destroying without a commit remove the temporary file and leave the
      // target as committed.
      if (discard) base::discard_pending_file(file);
    }
    EXPECT_EQ(test_support::read_file(path), "first\nsecond\n");
    EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"builds.csv"});
  }
}

TEST(PendingFile, TwoAtOnceForOneTargetEachGetTheirOwnFile) {
  const test_support::temp_dir dir;
  const std::string path = dir.path + "/page.html";
  base::pending_file first, second;
  ASSERT_EQ(base::open_pending_file(first, path), "");
  ASSERT_EQ(base::open_pending_file(second, path), "");
  EXPECT_NE(first.temp_name, second.temp_name);
  base::append_to_pending_file(first, "first\n");
  base::append_to_pending_file(second, "second\n");
  // Committing in reverse order makes the last commit win, so the first file's content remains.
  EXPECT_EQ(base::commit_pending_file(second), "");
  EXPECT_EQ(base::commit_pending_file(first), "");
  EXPECT_EQ(test_support::read_file(path), "first\n");
  EXPECT_EQ(names_in(dir.path), std::vector<std::string>{"page.html"});
}

}  // namespace

namespace {

// Removes exactly two files: the real leftover and .page.html.AbCdEf123456.
TEST(PendingLeftovers, OnlyOurTemporaryFilesOfTheTargetGo) {
  const test_support::temp_dir dir;
  const std::string path = dir.path + "/page.html";
  // A real temporary file, left as a killed run leaves it.
  base::pending_file left;
  ASSERT_EQ(base::open_pending_file(left, path), "");
  const std::string real_leftover = left.temp_name;
  left.temp_name.clear();  // not removed when `left` goes
  // The names that stay differ from the one removed by a suffix of 11 or 13 characters, a '-',
  // another target's name, or no leading dot.
  for (const char* name :
       {".page.html.AbCdEf123456", ".page.html.AbCdEf12345", ".page.html.AbCdEf1234567", ".page.html.AbCdEf-23456",
        ".other.html.AbCdEf123456", "page.html.AbCdEf123456", "page.html"})
    dir.write(name, "x");
  ASSERT_EQ(::mkdir((dir.path + "/.page.html.directory12").c_str(), 0700), 0);
  const bool root = ::geteuid() == 0;
  // Only root can plant a file owned by another user; such a file stays even though its name has
  // the right shape.
  if (root) {
    dir.write(".page.html.Student12345", "planted");
    ASSERT_EQ(::chown((dir.path + "/.page.html.Student12345").c_str(), 65534, 65534), 0);
  }
  EXPECT_EQ(base::remove_pending_leftovers(path), 2);
  std::vector<std::string> expected = {".other.html.AbCdEf123456", ".page.html.AbCdEf-23456", ".page.html.AbCdEf12345",
                                       ".page.html.AbCdEf1234567", ".page.html.directory12",  "page.html",
                                       "page.html.AbCdEf123456"};
  if (root) expected.push_back(".page.html.Student12345");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names_in(dir.path), expected);
  EXPECT_FALSE(is_regular_file(dir.path + "/" + real_leftover));
  // A directory that does not exist yields a count of zero, not an error.
  EXPECT_EQ(base::remove_pending_leftovers(dir.path + "/none/page.html"), 0);
}

}  // namespace
