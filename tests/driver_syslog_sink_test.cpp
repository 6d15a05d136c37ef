/*
 * Tests the syslog sender against a local receiver bound to a socket path. syslog_send delivers
 * each record as one whole datagram and returns 0 or an errno value, waiting up to a bound when
 * the receiver's queue is full. A syslog_connection keeps one close-on-exec, non-blocking socket
 * across sends, keeps working after its path is unlinked, and after losing the daemon tries the
 * path again on each later send. syslog_write stamps the record with the time and process id and
 * reuses the connection made by syslog_connect_at_start for the same path.
 */
#include "driver/syslog_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/name_list.h"
#include "syslog_receiver.h"
#include "test_files.h"
#include "usage_log/syslog_frame.h"
#include "usage_log/write.h"

namespace {

using test_support::receiver;
using test_support::temp_dir;
using test_support::utc_zone;

// The records range from short through about 7900 bytes to empty, and each must come out of the
// receiver identical, so nothing is split or trimmed.
TEST(SyslogSend, EachRecordArrivesAsOneWholeDatagram) {
  const temp_dir dir;
  const std::string socket = dir.path + "/log";
  const receiver daemon(socket);
  const std::string records[] = {"<158>Mar  5 07:08:09 orvik[1]: short",
                                 "<158>Mar  5 07:08:09 orvik[1]: " + std::string(7900, 'x'), ""};
  for (const auto& record : records) {
    SCOPED_TRACE(record.size());
    EXPECT_EQ(driver::syslog_send(socket, record), 0);
    EXPECT_EQ(daemon.next(), record);
  }
}

// Failures that waiting cannot cure return immediately even with a ten-second bound. A missing
// path gives ENOENT, a path with no reader gives ECONNREFUSED, and a path unfit for a socket
// address, including the empty path, gives ENAMETOOLONG.
TEST(SyslogSend, NoDaemonFailsAtOnceWithTheReason) {
  const temp_dir dir;
  const std::string regular = dir.write("regular", "");
  const std::string stale = dir.path + "/stale";
  { const receiver gone(stale); }  // its socket file stays, with nobody reading
  const struct {
    std::string label, path;
    int error;
  } cases[] = {
      {"no socket", dir.path + "/missing", ENOENT},
      {"no directory", dir.path + "/missing/log", ENOENT},
      {"socket left by a stopped daemon", stale, ECONNREFUSED},
      {"a regular file", regular, ECONNREFUSED},
      {"path too long for a socket", dir.path + "/" + std::string(120, 'l'), ENAMETOOLONG},
      {"empty path", "", ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // These do not mend by waiting: the send fails at once, not at the end of a long bound.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(driver::syslog_send(c.path, "<14>Jan  1 00:00:00 orvik[1]: x", std::chrono::seconds(10)), c.error);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  }
}

// Sending to a receiver that never reads eventually fills its queue. The next send, with the
// default bound, must return EAGAIN after at least k_syslog_send_bound and within two seconds. The
// limit of 10000 sends stops the loop if the queue never fills.
TEST(SyslogSend, FullQueueGivesUpAfterTheBound) {
  const temp_dir dir;
  const std::string socket = dir.path + "/log";
  const receiver stalled(socket);
  // Fill the queue of a daemon that reads nothing, then one send more.
  int error = 0, sent = 0;
  std::chrono::steady_clock::duration last{};
  while (error == 0 && sent < 10000) {
    const auto start = std::chrono::steady_clock::now();
    error = driver::syslog_send(socket, "<14>Jan  1 00:00:00 orvik[1]: filler");
    last = std::chrono::steady_clock::now() - start;
    if (error == 0) ++sent;
  }
  // Printed for information only; nothing is asserted on these numbers.
  std::printf("queue full after %d records; the next send gave up after %.1f ms\n", sent,
              std::chrono::duration<double, std::milli>(last).count());
  EXPECT_EQ(error, EAGAIN);
  EXPECT_GE(last, driver::k_syslog_send_bound);
  EXPECT_LT(last, std::chrono::seconds(2));
  // The records already queued are whole and in order.
  EXPECT_EQ(stalled.next(), "<14>Jan  1 00:00:00 orvik[1]: filler");
}

// A zero bound fills the queue without waiting. The later send, with a five-second bound, must
// then succeed once the reader frees one slot after about 20 ms.
TEST(SyslogSend, QueueThatDrainsWithinTheBoundTakesTheRecord) {
  const temp_dir dir;
  const std::string socket = dir.path + "/log";
  const receiver daemon(socket);
  int sent = 0;
  while (sent < 10000 && driver::syslog_send(socket, "filler", std::chrono::milliseconds(0)) == 0) ++sent;
  ASSERT_GT(sent, 0);
  // The daemon wakes and reads one record while the send is waiting.
  std::thread reader([&daemon] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    (void)daemon.next();
  });
  const int error = driver::syslog_send(socket, "last", std::chrono::seconds(5));
  reader.join();
  EXPECT_EQ(error, 0);
  std::string record;
  for (int i = 0; i <= sent && record != "last" && record != "<none>"; ++i) record = daemon.next();
  EXPECT_EQ(record, "last");
}

TEST(SyslogConnection, KeptForTheRunClosedOnExecNeverBlocking) {
  const temp_dir dir;
  const std::string socket = dir.path + "/log";
  const receiver daemon(socket);
  // The connection starts from the path alone; syslog_connect fills in fd and returns 0 or an
  // errno value.
  driver::syslog_connection connection{socket};
  ASSERT_EQ(driver::syslog_connect(connection), 0);
  ASSERT_GE(connection.fd, 0);
  EXPECT_NE(::fcntl(connection.fd, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_NE(::fcntl(connection.fd, F_GETFL) & O_NONBLOCK, 0);
  // Once connected, the path is no longer needed: a socket in a directory orvik can no longer
  // enter is still sent to.
  ASSERT_EQ(::unlink(socket.c_str()), 0);
  const int fd = connection.fd;
  EXPECT_EQ(driver::syslog_send(connection, "<158>Mar  5 07:08:09 orvik[1]: first"), 0);
  EXPECT_EQ(driver::syslog_send(connection, "<158>Mar  5 07:08:09 orvik[1]: second"), 0);
  // Both sends kept the same descriptor, so the unlinked path forced no reconnect.
  EXPECT_EQ(connection.fd, fd);
  EXPECT_EQ(daemon.next(), "<158>Mar  5 07:08:09 orvik[1]: first");
  EXPECT_EQ(daemon.next(), "<158>Mar  5 07:08:09 orvik[1]: second");
  driver::syslog_disconnect(connection);
  EXPECT_EQ(connection.fd, -1);
  // Disconnecting resets fd to -1 and closes the old descriptor, so fcntl on it fails.
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the socket was not closed";
}

// After the first daemon goes away, the next send tries the path once. If a new daemon is there,
// the send delivers the record and keeps the new descriptor. Otherwise both failing rows report
// ECONNREFUSED and leave fd at -1, whether or not the old socket file remains.
TEST(SyslogConnection, ADaemonRestartedDuringTheRunIsReachedAgainByPathOnce) {
  // What happens to the record sent after the daemon went away, by what its socket's path holds then.
  const struct {
    std::string label;
    bool restarted;   // a new daemon bound the same path
    bool stale_file;  // the old socket file stays, with nobody reading
    int error;        // the send's result
  } cases[] = {
      {"restarted: the record goes to the new daemon", true, false, 0},
      {"not back yet, no socket: the cause is reported", false, false, ECONNREFUSED},
      {"not back yet, its socket file left: the cause is reported", false, true, ECONNREFUSED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const temp_dir dir;
    const std::string socket = dir.path + "/log";
    driver::syslog_connection connection{socket};
    {
      const receiver old_daemon(socket);
      ASSERT_EQ(driver::syslog_connect(connection), 0);
      EXPECT_EQ(driver::syslog_send(connection, "before"), 0);
      EXPECT_EQ(old_daemon.next(), "before");
    }
    // Without a stale file the path is removed, so nothing is left at it when the next send tries.
    if (!c.stale_file) ::unlink(socket.c_str());
    std::optional<receiver> new_daemon;
    if (c.restarted) {
      ::unlink(socket.c_str());
      new_daemon.emplace(socket);
    }
    EXPECT_EQ(driver::syslog_send(connection, "after"), c.error);
    if (new_daemon) {
      EXPECT_EQ(new_daemon->next(), "after");
      EXPECT_GE(connection.fd, 0);
      EXPECT_EQ(driver::syslog_send(connection, "later"), 0);
      EXPECT_EQ(new_daemon->next(), "later");
    } else {
      EXPECT_EQ(connection.fd, -1);
      // Each later record tries the path once more, and reports the same cause.
      EXPECT_EQ(driver::syslog_send(connection, "later"), c.error);
      // Until the daemon is back.
      ::unlink(socket.c_str());
      const receiver back(socket);
      EXPECT_EQ(driver::syslog_send(connection, "back"), 0);
      EXPECT_EQ(back.next(), "back");
      // failure is back to 0 after the successful send, so it reflects only the latest attempt.
      EXPECT_EQ(connection.failure, 0);
    }
    driver::syslog_disconnect(connection);
  }
}

// A failed first connect returns ENOENT and leaves fd at -1. Each send then tries the path again,
// so the record sent after the receiver appears is delivered.
TEST(SyslogConnection, NoSocketAtStartIsReportedWithItsCauseThenReachedWhenItComes) {
  const temp_dir dir;
  const std::string socket = dir.path + "/log";
  driver::syslog_connection connection{socket};
  EXPECT_EQ(driver::syslog_connect(connection), ENOENT);
  EXPECT_EQ(connection.fd, -1);
  EXPECT_EQ(driver::syslog_send(connection, "lost"), ENOENT);
  const receiver daemon(socket);
  EXPECT_EQ(driver::syslog_send(connection, "sent"), 0);
  EXPECT_EQ(daemon.next(), "sent");
  driver::syslog_disconnect(connection);
}

// The connection made at start is used for a target with the same path, so unlinking that path
// does not stop delivery. A target with another path gets an attempt of its own, which fails with
// ENOENT here.
TEST(SyslogWrite, UsesTheConnectionMadeAtStart) {
  const temp_dir dir;
  const driver::syslog_target target{dir.path + "/log", 19};
  const receiver daemon(target.socket_path);
  ASSERT_EQ(driver::syslog_connect_at_start(target.socket_path), 0);
  ASSERT_EQ(::unlink(target.socket_path.c_str()), 0);
  ASSERT_EQ(driver::syslog_write(target, usage_log::k_syslog_info, "kept"), 0);
  const std::string record = daemon.next();
  EXPECT_EQ(record.substr(record.size() - 6), ": kept") << record;
  // Another socket: a connection of its own, which fails as that socket does.
  EXPECT_EQ(driver::syslog_write({dir.path + "/other", 19}, usage_log::k_syslog_info, "x"), ENOENT);
}

TEST(SyslogWrite, StampsTheRecordWithTheTimeAndThisProcess) {
  const temp_dir dir;
  const driver::syslog_target target{dir.path + "/log", 19};
  const receiver daemon(target.socket_path);
  const std::time_t before = std::time(nullptr);
  // The record must equal syslog_record built from either clock reading, since a second may tick
  // during the write. The expected text drops the final line feed but keeps the tab.
  ASSERT_EQ(driver::syslog_write(target, usage_log::k_syslog_err, "Impossible\tici\n"), 0);
  const std::time_t after = std::time(nullptr);
  const std::string record = daemon.next();
  const long pid = static_cast<long>(::getpid());
  EXPECT_TRUE(record == usage_log::syslog_record(19, usage_log::k_syslog_err, before, pid, "Impossible\tici") ||
              record == usage_log::syslog_record(19, usage_log::k_syslog_err, after, pid, "Impossible\tici"))
      << record;
  EXPECT_EQ(driver::syslog_write({dir.path + "/none", 19}, usage_log::k_syslog_info, "x"), ENOENT);
}

// The message is fixed text with the socket path inserted, so it reads the same for any path.
TEST(SyslogFailureMessage, NamesTheSocket) {
  EXPECT_EQ(driver::syslog_failure_message("/dev/log"),
            "Le syslog dans /dev/log a \xc3\xa9"
            "chou\xc3\xa9");
}

// cut_build_entry shortens a list of 3000 actor names to fit k_syslog_max_text. The framed record
// must then come within 20 bytes of k_syslog_max_record and still end with the last kept names,
// the " ... " marker and the result tail.
TEST(SyslogBuildEntry, ThousandsOfActorsStayOneRecordOfTheDaemonsSize) {
  const utc_zone zone;
  const temp_dir dir;
  const std::string socket = dir.path + "/log";
  const receiver daemon(socket);
  const std::vector<std::string> actors(3000, "ecran");
  const std::string head = "12#2024-03-05--07:08:09#C#eleve#1000# compile /home/eleve/td1/p.adb (99 bytes) ";
  const std::string text =
      usage_log::cut_build_entry(head, analysis::name_list(actors), " ..  *OK*", usage_log::k_syslog_max_text);
  ASSERT_EQ(driver::syslog_send(socket, usage_log::syslog_record(23, 7, 1735171199, 4194304, text)), 0);
  const std::string record = daemon.next();
  EXPECT_LE(record.size(), usage_log::k_syslog_max_record);
  EXPECT_GT(record.size(), usage_log::k_syslog_max_record - 20);
  const std::string ending = "ecran, ecran ... ..  *OK*";
  ASSERT_GE(record.size(), ending.size());
  EXPECT_EQ(record.substr(record.size() - ending.size()), ending);
}

}  // namespace
