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

#include "syslog_receiver.h"
#include "test_files.h"

namespace {

using test_support::receiver;
using test_support::temp_dir;

// Local times are those of UTC in these tests.
struct utc_zone {
  utc_zone() {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
};

TEST(SyslogFacilityCode, UserAndLocalZeroToSevenOnly) {
  const struct {
    std::string name;
    int code;
  } cases[] = {
      {"user", 1},     {"local0", 16}, {"local3", 19}, {"local7", 23}, {"local8", -1}, {"local", -1},
      {"local10", -1}, {"USER", -1},   {"daemon", -1}, {"", -1},       {"user ", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(driver::syslog_facility_code(c.name), c.code);
  }
}

TEST(SyslogRecord, HeaderAsTheCLibrarySendsIt) {
  const utc_zone zone;
  // 2024-03-05 07:08:09 UTC and 2024-12-25 23:59:59 UTC.
  const std::time_t march = 1709622489, december = 1735171199;
  const struct {
    std::string label;
    int facility, priority;
    std::time_t when;
    long pid;
    std::string text, expected;
  } cases[] = {
      {"local3 info, day padded with a blank", 19, driver::k_syslog_info, march, 4242, "entry",
       "<158>Mar  5 07:08:09 orvik[4242]: entry"},
      {"user err", 1, driver::k_syslog_err, december, 7, "incident", "<11>Dec 25 23:59:59 orvik[7]: incident"},
      {"local7 info", 23, driver::k_syslog_info, december, 4194304, "x", "<190>Dec 25 23:59:59 orvik[4194304]: x"},
      {"one final line feed left out", 16, driver::k_syslog_info, march, 1, "a  *OK*\n",
       "<134>Mar  5 07:08:09 orvik[1]: a  *OK*"},
      {"other line ends escaped", 16, driver::k_syslog_info, march, 1, "a\nb\r\n\n",
       "<134>Mar  5 07:08:09 orvik[1]: a\\nb\\r\\n"},
      {"controls escaped, UTF-8 kept", 16, driver::k_syslog_info, march, 1, std::string("d\0\t\xc3\xa9", 5),
       "<134>Mar  5 07:08:09 orvik[1]: d\\000\\t\xc3\xa9"},
      {"empty text", 16, driver::k_syslog_info, march, 1, "", "<134>Mar  5 07:08:09 orvik[1]: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(driver::syslog_record(c.facility, c.priority, c.when, c.pid, c.text), c.expected);
  }
}

TEST(SyslogRecord, LongestHeaderLeavesTheTextItsRoom) {
  const utc_zone zone;
  const std::string record = driver::syslog_record(23, 7, 1735171199, 4194304, "");
  EXPECT_LE(record.size(), driver::k_syslog_max_record - driver::k_syslog_max_text);
}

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
  ASSERT_EQ(driver::syslog_write(target, driver::k_syslog_err, "Impossible\tici\n"), 0);
  const std::time_t after = std::time(nullptr);
  const std::string record = daemon.next();
  const long pid = static_cast<long>(::getpid());
  EXPECT_TRUE(record == driver::syslog_record(19, driver::k_syslog_err, before, pid, "Impossible\tici") ||
              record == driver::syslog_record(19, driver::k_syslog_err, after, pid, "Impossible\tici"))
      << record;
  EXPECT_EQ(driver::syslog_write({dir.path + "/none", 19}, driver::k_syslog_info, "x"), ENOENT);
}

TEST(SyslogFailureMessage, NamesTheSocket) {
  EXPECT_EQ(driver::syslog_failure_message("/dev/log"),
            "Le syslog dans /dev/log a \xc3\xa9"
            "chou\xc3\xa9");
}

TEST(SyslogBuildEntry, ActorsCutAfterAWholeName) {
  const std::string head = "H(3 bytes) ", tail = " ..  *OK*";
  const std::vector<std::string> actors = {"ecran", "image", "son"};
  // head + "ecran, image, son" + tail is 11 + 17 + 9 = 37 bytes.
  const struct {
    std::string label;
    std::size_t limit;
    std::string expected;
  } cases[] = {
      {"room to spare", 100, "H(3 bytes) ecran, image, son ..  *OK*"},
      {"exactly the room", 37, "H(3 bytes) ecran, image, son ..  *OK*"},
      {"one byte short: the last name goes", 36, "H(3 bytes) ecran, image ... ..  *OK*"},
      {"room for one name", 35, "H(3 bytes) ecran ... ..  *OK*"},
      {"room for one name, exactly", 29, "H(3 bytes) ecran ... ..  *OK*"},
      {"no room for any name", 28, "H(3 bytes)  ... ..  *OK*"},
      {"not even for the head", 5, "H(3 bytes)  ... ..  *OK*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string entry = driver::syslog_build_entry(head, analysis::name_list(actors), tail, c.limit);
    EXPECT_EQ(entry, c.expected);
    if (c.limit >= 24) {
      EXPECT_LE(entry.size(), c.limit);
    }
  }
  EXPECT_EQ(driver::syslog_build_entry(head, {}, tail, 20), "H(3 bytes)  ..  *OK*");
}

TEST(SyslogBuildEntry, ThousandsOfActorsStayOneRecordOfTheDaemonsSize) {
  const utc_zone zone;
  const temp_dir dir;
  const std::string socket = dir.path + "/log";
  const receiver daemon(socket);
  const std::vector<std::string> actors(3000, "ecran");
  const std::string head = "12#2024-03-05--07:08:09#C#eleve#1000# compile /home/eleve/td1/p.adb (99 bytes) ";
  const std::string text = driver::syslog_build_entry(head, analysis::name_list(actors), " ..  *OK*");
  ASSERT_EQ(driver::syslog_send(socket, driver::syslog_record(23, 7, 1735171199, 4194304, text)), 0);
  const std::string record = daemon.next();
  EXPECT_LE(record.size(), driver::k_syslog_max_record);
  EXPECT_GT(record.size(), driver::k_syslog_max_record - 20);
  const std::string ending = "ecran, ecran ... ..  *OK*";
  ASSERT_GE(record.size(), ending.size());
  EXPECT_EQ(record.substr(record.size() - ending.size()), ending);
}

}  // namespace
