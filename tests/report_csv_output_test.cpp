/*
 * Checks how report writes CSV. A field is quoted when it holds a comma, a double quote or a CR. A
 * field whose first non-space byte would start a spreadsheet formula gets a leading apostrophe,
 * unless it is numeric. Parsed log lines are routed so that builds go to builds.csv, fault lines
 * to faults.csv and error lines read with their build to errors.csv. Each file starts with its
 * header and ends its rows with CR LF. The files are read back only after close_entry_csvs returns
 * an empty error.
 */
#include "report/csv_output.h"

#include <gtest/gtest.h>

#include <string>

#include "test_files.h"

namespace {

// The apostrophe is added before quoting, so " =a,b" becomes "' =a,b" inside quotes. A leading tab
// or CR counts as a formula start, while '=' after other text or a field of spaces alone is left
// as it is. Numeric fields such as "-1" keep their sign.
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

// Each row splits the source path into directory and file name and turns the date into
// date'T'time. Its libraries list "ecran, tarvo" becomes "ecran tarvo", and its status is 0 for
// *OK*, the count for *ERREUR* 2, and empty when the outcome is unknown. The host comes from a
// syslog prefix. Negative offsets and sizes stay unprefixed as numbers, while "=cmd" as a login or
// host gets the apostrophe.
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

// errors.csv: the build's fields, then the error's; line, column and count as numbers, and the
// message and the kind as texts that no spreadsheet takes for a formula.
TEST(EntryCsvs, ErrorsCsvOneRowPerErrorLineReadWithItsBuild) {
  const test_support::temp_dir dir;
  report::entry_csvs csv;
  ASSERT_EQ(report::open_entry_csvs(csv, dir.path + "/out"), "");
  usage_log::line_items build, error;
  const struct {
    std::string error, build, kind;
  } cases[] = {
      {"601219962#2026-12-12--10:31:02#C#alice#1001# erreur /home/alice/td3/m.adb (412 bytes) m.adb:05:09 003 "
       "\"Y\" is undefined, expected 2",
       "601219962#2026-12-12--10:31:02#C#alice#1001# compile /home/alice/td3/m.adb (412 bytes) ecran ..   *ERREUR* 4",
       "\"_\" is undefined, expected N"},
      {"Dec 12 10:31:02 pc3 orvik[1]: 7##C#bob#1002# erreur /h/a,b/x.adb (1 bytes) =x.adb:0:0 1 =SUM(1,2)",
       "Dec 12 10:31:02 pc3 orvik[1]: 7##C#bob#1002# compile /h/a,b/x.adb (1 bytes)  ..   *ERREUR* 1", "=SUM(N,N)"},
  };
  for (const auto& c : cases) {
    usage_log::parse_line(c.error, error);
    usage_log::parse_line(c.build, build);
    ASSERT_EQ(error.entries.size(), 1u);
    ASSERT_EQ(build.entries.size(), 1u);
    report::compiler_error read;
    // The error entry must pair with the build that follows it on the same source before a row can
    // be written.
    ASSERT_TRUE(report::read_with_entry(error.entries[0], build.entries[0], read));
    report::write_error_row(csv, build.entries[0], read, c.kind);
  }
  ASSERT_EQ(report::close_entry_csvs(csv), "");
  EXPECT_EQ(test_support::read_file(dir.path + "/out/errors.csv"),
            "time_offset,date,group,login,uid,directory,source,size,file,line,column,count,message,kind,host\r\n"
            "601219962,2026-12-12T10:31:02,C,alice,1001,/home/alice/td3,m.adb,412,m.adb,5,9,3,"
            "\"\"\"Y\"\" is undefined, expected 2\",\"\"\"_\"\" is undefined, expected N\",\r\n"
            "7,,C,bob,1002,\"/h/a,b\",x.adb,1,'=x.adb,0,0,1,\"'=SUM(1,2)\",\"'=SUM(N,N)\",pc3\r\n");
  // The other files have their header only.
  EXPECT_EQ(test_support::read_file(dir.path + "/out/builds.csv"),
            "time_offset,date,group,login,uid,directory,source,size,actors,status,host\r\n");
}

// /proc accepts no new directories, so opening fails, and the error names the path followed by ":
// ".
TEST(EntryCsvs, UnwritableDirectoryIsNamed) {
  report::entry_csvs csv;
  const std::string error = report::open_entry_csvs(csv, "/proc/orvik-report-test");
  EXPECT_TRUE(error.starts_with("/proc/orvik-report-test: ")) << error;
}

}  // namespace
