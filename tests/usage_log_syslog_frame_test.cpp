/*
 * Checks usage_log::syslog_record against whole records written out by hand. Each record is the
 * priority in angle brackets, a month, a day padded with a blank, the time, "orvik[pid]: " and
 * then the text. One final line feed is dropped from the text and the other line ends and control
 * bytes are escaped. The stamps are the UTC times given in the comments, so a utc_zone is held for
 * the whole of each test. The second test checks that the longest header leaves k_syslog_max_text
 * bytes of room within k_syslog_max_record.
 */
#include "usage_log/syslog_frame.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "test_files.h"

namespace {

using test_support::utc_zone;

TEST(SyslogRecord, HeaderAsTheCLibrarySendsIt) {
  const utc_zone zone;
  // 2024-03-05 07:08:09 UTC and 2024-12-25 23:59:59 UTC.
  const std::time_t march = 1709622489, december = 1735171199;
  // The priority in angle brackets is the facility times 8 plus the level: 19 × 8 + 6 gives 158
  // for local3 info, and 1 × 8 + 3 gives 11 for user err.
  const struct {
    std::string label;
    int facility, priority;
    std::time_t when;
    long pid;
    std::string text, expected;
  } cases[] = {
      {"local3 info, day padded with a blank", 19, usage_log::k_syslog_info, march, 4242, "entry",
       "<158>Mar  5 07:08:09 orvik[4242]: entry"},
      {"user err", 1, usage_log::k_syslog_err, december, 7, "incident", "<11>Dec 25 23:59:59 orvik[7]: incident"},
      {"local7 info", 23, usage_log::k_syslog_info, december, 4194304, "x", "<190>Dec 25 23:59:59 orvik[4194304]: x"},
      {"one final line feed left out", 16, usage_log::k_syslog_info, march, 1, "a  *OK*\n",
       "<134>Mar  5 07:08:09 orvik[1]: a  *OK*"},
      {"other line ends escaped", 16, usage_log::k_syslog_info, march, 1, "a\nb\r\n\n",
       "<134>Mar  5 07:08:09 orvik[1]: a\\nb\\r\\n"},
      {"controls escaped, UTF-8 kept", 16, usage_log::k_syslog_info, march, 1, std::string("d\0\t\xc3\xa9", 5),
       "<134>Mar  5 07:08:09 orvik[1]: d\\000\\t\xc3\xa9"},
      {"empty text", 16, usage_log::k_syslog_info, march, 1, "", "<134>Mar  5 07:08:09 orvik[1]: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(usage_log::syslog_record(c.facility, c.priority, c.when, c.pid, c.text), c.expected);
  }
}

TEST(SyslogRecord, LongestHeaderLeavesTheTextItsRoom) {
  const utc_zone zone;
  // Facility 23 with level 7 gives a three-digit priority, 25 is a two-digit day and the pid has
  // seven digits, so this is the widest header among the cases above.
  const std::string record = usage_log::syslog_record(23, 7, 1735171199, 4194304, "");
  EXPECT_LE(record.size(), usage_log::k_syslog_max_record - usage_log::k_syslog_max_text);
}

}  // namespace
