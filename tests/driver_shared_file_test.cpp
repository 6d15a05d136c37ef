/*
 * Exercises open_shared_file and fits_under_size_limit. open_shared_file opens a path for
 * appending and reports failure as a Sys_error("path: reason") string alongside an fd of -1.
 * fits_under_size_limit tells whether a write of a given length stays under the process's soft
 * file-size limit. A successful open must give a write-only, append-mode, close-on-exec
 * descriptor. Only regular files and character devices are accepted, and the create flag decides
 * whether a missing file is made. soft_file_size_limit changes the limit and ignores SIGXFSZ for
 * one scope.
 */
#include "driver/shared_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "test_files.h"

namespace {

using test_support::read_file;
using test_support::temp_dir;

TEST(OpenSharedFile, UsesOnlyRegularFilesAndCharacterDevices) {
  const temp_dir dir;
  const std::string existing = dir.write("existing", "kept\n");
  ASSERT_EQ(::mkfifo((dir.path + "/fifo").c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo((dir.path + "/read-fifo").c_str(), 0666), 0);
  // With this FIFO held open for reading, an open for writing can succeed, so the rejection
  // expected later comes from the file-type check and not from the open itself.
  const int reader = ::open((dir.path + "/read-fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = dir.path + "/socket";
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(sock, 1), 0);
  // The link's target is inside a directory that does not exist, so creating through the link
  // cannot succeed either.
  ASSERT_EQ(::symlink("nowhere/x", (dir.path + "/dangling").c_str()), 0);

  // Without `create` only a missing file fails otherwise: it is not made.
  const std::string missing = "Sys_error(\"" + dir.path + "/new: No such file or directory\")";
  const struct {
    std::string label, path, failure, failure_without_create;
  } cases[] = {
      {"an existing file", existing, "", ""},
      {"a missing file", dir.path + "/new", "", missing},
      {"/dev/null", "/dev/null", "", ""},
      {"a directory", dir.path, "Sys_error(\"" + dir.path + ": Is a directory\")", ""},
      {"a FIFO nobody reads", dir.path + "/fifo", "Sys_error(\"" + dir.path + "/fifo: No such device or address\")",
       ""},
      {"a FIFO with a reader", dir.path + "/read-fifo",
       "Sys_error(\"" + dir.path + "/read-fifo: Not a regular file or character device\")", ""},
      {"a socket", socket_path, "Sys_error(\"" + socket_path + ": No such device or address\")", ""},
      {"a missing directory", dir.path + "/missing/log",
       "Sys_error(\"" + dir.path + "/missing/log: No such file or directory\")", ""},
      {"a link that leads nowhere is not followed to create", dir.path + "/dangling",
       "Sys_error(\"" + dir.path + "/dangling: No such file or directory\")", ""},
  };
  // First without creating, so that the missing file is still missing; then as by default.
  for (const bool create : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.label + (create ? "" : ", not created"));
      // failure_without_create applies only where it is set, so every row except the missing file
      // expects the same result in both passes.
      const std::string expected = create || c.failure_without_create.empty() ? c.failure : c.failure_without_create;
      const driver::shared_file file = driver::open_shared_file(c.path, create);
      EXPECT_EQ(file.failure, expected);
      // The descriptor is valid exactly when the failure text is empty; the two never disagree.
      EXPECT_EQ(file.fd >= 0, expected.empty());
      if (file.fd < 0) continue;
      // Appending, closed on exec, and blocking again once open.
      const int flags = ::fcntl(file.fd, F_GETFL);
      // Only the access-mode, append and non-blocking bits are compared, so other status flags on
      // the descriptor do not affect the check.
      EXPECT_EQ(flags & (O_ACCMODE | O_APPEND | O_NONBLOCK), O_WRONLY | O_APPEND);
      EXPECT_EQ(::fcntl(file.fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
      EXPECT_EQ(::write(file.fd, "x\n", 2), 2);
      ::close(file.fd);
    }
    // After the non-creating pass the missing file must still be absent. The creating pass then
    // makes it, which is why it ends with one "x\n" while the existing file gets two.
    if (!create) {
      EXPECT_NE(::access((dir.path + "/new").c_str(), F_OK), 0);
    }
  }
  EXPECT_EQ(read_file(existing), "kept\nx\nx\n");
  EXPECT_EQ(read_file(dir.path + "/new"), "x\n");
  char byte;
  // The FIFO with a reader was rejected in both passes, so a non-blocking read finds nothing: 0 at
  // end of input, or -1 when no data is waiting.
  EXPECT_LE(::read(reader, &byte, 1), 0);  // nothing reached the FIFO's reader
  ::close(reader);
  ::close(sock);
}

// A newly created file must end up 0666 under any umask, even 077. An existing file keeps its own
// 0640.
TEST(OpenSharedFile, ModeOfACreatedFileIs0666AndAnExistingOneKeepsItsOwn) {
  const temp_dir dir;
  const std::string existing = dir.write("existing", "");
  ASSERT_EQ(::chmod(existing.c_str(), 0640), 0);
  const struct {
    std::string label, path;
    mode_t umask, expected;
  } cases[] = {
      {"created under umask 022", dir.path + "/a", 022, 0666},
      {"created under umask 077", dir.path + "/b", 077, 0666},
      {"created under umask 0", dir.path + "/c", 0, 0666},
      {"existing 0640", existing, 0, 0640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The umask is restored straight after the open, before any ASSERT can leave the test with the
    // case's umask still in force.
    const mode_t old = ::umask(c.umask);
    const driver::shared_file file = driver::open_shared_file(c.path);
    ::umask(old);
    ASSERT_GE(file.fd, 0);
    ::close(file.fd);
    struct stat st;
    ASSERT_EQ(::stat(c.path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.expected);
  }
}

// This process's soft file-size limit set to `bytes` while it lives, SIGXFSZ ignored so that a
// write past it fails rather than ending the test.
struct soft_file_size_limit {
  explicit soft_file_size_limit(const rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    old_handler = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~soft_file_size_limit() {
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, old_handler);
  }
  // Holds both the soft and the hard limit, so the destructor restores both; the constructor
  // changes only rlim_cur.
  rlimit saved{};
  void (*old_handler)(int) = nullptr;
};

// The file already holds 1000 bytes, and a write fits when the size plus the length is at most the
// soft limit. For example, 1000+100 fits 1100 but not 1099, and a zero-length write fits at
// exactly 1000. RLIM_INFINITY lets any length fit.
TEST(FitsUnderSizeLimit, TheFilesSizeAndTheLineAgainstTheSoftLimit) {
  const temp_dir dir;
  const std::string path = dir.write("log", std::string(1000, 'x'));
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  const struct {
    std::string label;
    rlim_t limit;
    std::size_t length;
    bool fits;
  } cases[] = {
      {"room to spare", 2048, 100, true},          {"up to the limit exactly", 1100, 100, true},
      {"one byte past it", 1099, 100, false},      {"the file already at the limit", 1000, 1, false},
      {"the file already past it", 500, 1, false}, {"nothing to write at the limit", 1000, 0, true},
      {"no limit", RLIM_INFINITY, 1u << 30, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const soft_file_size_limit limit(c.limit);
    EXPECT_EQ(driver::fits_under_size_limit(fd, c.length), c.fits);
  }
  ::close(fd);
  // A character device is not bound by the limit.
  const int null = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(null, 0);
  {
    const soft_file_size_limit limit(10);
    EXPECT_TRUE(driver::fits_under_size_limit(null, 100));
  }
  ::close(null);
}

}  // namespace
