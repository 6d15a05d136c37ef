#include "report/csv_output.h"

#include <gtest/gtest.h>

#include <string>

#include "test_files.h"

namespace {

TEST(CsvField, QuotedWhenNeededAndNeverAFormula) {
  const struct {
    std::string field;
    bool numeric;
    std::string expected;
  } cases[] = {
      {"plain", false, "plain"},
      {"", false, ""},
      {"a,b", false, "\"a,b\""},
      {"say \"hi\"", false, "\"say \"\"hi\"\"\""},
      {"line\rend", false, "\"line\rend\""},
      {"=HYPERLINK(\"http://x\")", false, "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1", false, "'+1"},
      {"-cmd", false, "'-cmd"},
      {"@SUM(A1)", false, "'@SUM(A1)"},
      {"\tx", false, "'\tx"},
      {"\rx", false, "\"'\rx\""},
      {"a=b", false, "a=b"},
      {"  =1+1", false, "'  =1+1"},
      {" +1", false, "' +1"},
      {"   -cmd", false, "'   -cmd"},
      {" @SUM(A1)", false, "' @SUM(A1)"},
      {" =a,b", false, "\"' =a,b\""},
      {"  a=b", false, "  a=b"},
      {"   ", false, "   "},
      {" -1", true, " -1"},
      {"-1", true, "-1"},
      {"", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    std::string out;
    report::append_csv_field(out, c.field, c.numeric);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(EntryCsvs, OneRowPerEntryOrFaultLineInTheColumnsOfTheHeader) {
  const test_support::temp_dir dir;
  report::entry_csvs csv;
  ASSERT_EQ(report::open_entry_csvs(csv, dir.path + "/out"), "");
  usage_log::line_items items;
  for (const std::string line : {
           "5#2024-03-07--09:05:00#C#alice#1000# compile /home/a,b/td \"3\"/m.adb (12 bytes) ecran, tarvo ..   *OK*",
           "-6##Zinconnus#=cmd#0# compile /h/=x/+y.adb (-1 bytes)  .. ",
           "Mar  7 09:05:01 lab-pc-12 orvik[3]: 7##C#bob#1001# compile /h/a.adb (1 bytes)  ..   *ERREUR* 2",
           "Mar  7 09:05:01 =cmd,\"x\" orvik[3]: 8##C#bob#1001# compile /h/a.adb (1 bytes)  ..   *OK*",
           "9#2024-03-07--09:06:00#C#alice#1000# regle 2 /home/a,b/td \"3\"/m.adb (12 bytes) 5:4",
           "Mar  7 09:05:01 pc3 orvik[3]: -10##C#=bob#1001# regle 7 /h/+a.adb (-1 bytes) 1:1",
       }) {
    usage_log::parse_line(line, items);
    for (const usage_log::log_entry& e : items.entries) report::write_entry_row(csv, e);
  }
  ASSERT_EQ(report::close_entry_csvs(csv), "");
  EXPECT_EQ(test_support::read_file(dir.path + "/out/builds.csv"),
            "time_offset,date,group,login,uid,directory,source,size,actors,status,host\r\n"
            "5,2024-03-07T09:05:00,C,alice,1000,\"/home/a,b/td \"\"3\"\"\",m.adb,12,ecran tarvo,0,\r\n"
            "-6,,Zinconnus,'=cmd,0,/h/=x,'+y.adb,-1,,,\r\n"
            "7,,C,bob,1001,/h,a.adb,1,,2,lab-pc-12\r\n"
            "8,,C,bob,1001,/h,a.adb,1,,0,\"'=cmd,\"\"x\"\"\"\r\n");
  EXPECT_EQ(test_support::read_file(dir.path + "/out/faults.csv"),
            "time_offset,date,group,login,uid,directory,source,size,line,column,rule,host\r\n"
            "9,2024-03-07T09:06:00,C,alice,1000,\"/home/a,b/td \"\"3\"\"\",m.adb,12,5,4,2,\r\n"
            "-10,,C,'=bob,1001,/h,'+a.adb,-1,1,1,7,pc3\r\n");
}

TEST(EntryCsvs, UnwritableDirectoryIsNamed) {
  report::entry_csvs csv;
  const std::string error = report::open_entry_csvs(csv, "/proc/orvik-report-test");
  EXPECT_TRUE(error.starts_with("/proc/orvik-report-test: ")) << error;
}

}  // namespace
