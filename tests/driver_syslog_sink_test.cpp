#include "driver/syslog_sink.h"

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
  std::printf("queue full after %d records; the next send gave up after %.1f ms\n", sent,
              std::chrono::duration<double, std::milli>(last).count());
  EXPECT_EQ(error, EAGAIN);
  EXPECT_GE(last, driver::k_syslog_send_bound);
  EXPECT_LT(last, std::chrono::seconds(2));
  // The records already queued are whole and in order.
  EXPECT_EQ(stalled.next(), "<14>Jan  1 00:00:00 orvik[1]: filler");
}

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

TEST(SyslogWrite, StampsTheRecordWithTheTimeAndThisProcess) {
  const temp_dir dir;
  const driver::syslog_target target{dir.path + "/log", 19};
  const receiver daemon(target.socket_path);
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(driver::syslog_write(target, usage_log::k_syslog_err, "Impossible\tici\n"), 0);
  const std::time_t after = std::time(nullptr);
  const std::string record = daemon.next();
  const long pid = static_cast<long>(::getpid());
  EXPECT_TRUE(record == usage_log::syslog_record(19, usage_log::k_syslog_err, before, pid, "Impossible\tici") ||
              record == usage_log::syslog_record(19, usage_log::k_syslog_err, after, pid, "Impossible\tici"))
      << record;
  EXPECT_EQ(driver::syslog_write({dir.path + "/none", 19}, usage_log::k_syslog_info, "x"), ENOENT);
}

TEST(SyslogFailureMessage, NamesTheSocket) {
  EXPECT_EQ(driver::syslog_failure_message("/dev/log"),
            "Le syslog dans /dev/log a \xc3\xa9"
            "chou\xc3\xa9");
}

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
