/*
 * Tests `report_error` in a child process, since with checks on it ends the program. With checks
 * on, it must flush pending standard output, write "file:line:column: message" to standard error
 * and exit with status 1. With checks off, it must throw Abort and write nothing. The column is
 * the byte offset minus the line-start offset, plus one.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "analysis/report.h"
#include "catalogue/settings.h"
#include "tests/child_process.h"

namespace analysis {
namespace {

TEST(Report, ChecksOnWritesThePositionedMessageAndExitsAfterFlushing) {
  struct row {
    source_position position;
    std::string message;
    std::string expected;
  };
  // Column 7 is 46 - 40 + 1. The third row has offsets beyond 32 bits, giving 9000000011 -
  // 9000000000 + 1 = 12, and a message with format specifiers that must print literally.
  const row rows[] = {
      {{"prog.adb", 3, 40, 46}, "missing identifier.", "prog.adb:3:7: missing identifier.\n"},
      {{"dir/M1.adb", 1, 0, 0},
       "Cette procedure n'est pas bien placee.",
       "dir/M1.adb:1:1: Cette procedure n'est pas bien placee.\n"},
      {{"a b.adb", 70000, 9000000000, 9000000011}, "%s %d", "a b.adb:70000:12: %s %d\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.expected);
    const test_support::child_outcome outcome = test_support::run_in_child([&r] {
      catalogue::checks_enabled = true;
      // Still in the standard output's buffer when the error ends the program.
      std::fputs("[orvik] pending line\n", stdout);
      report_error(r.position, r.message);
    });
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, r.expected);
    EXPECT_EQ(outcome.out, "[orvik] pending line\n");
  }
}

TEST(Report, ChecksOffRaisesAbortAndWritesNothing) {
  const test_support::child_outcome outcome = test_support::run_in_child([] {
    catalogue::checks_enabled = false;
    try {
      report_error({"prog.adb", 3, 40, 46}, "missing identifier.");
    } catch (const Abort& e) {
      std::fputs(e.what(), stdout);
      // A distinct exit code shows that the catch block ran, not some other exit.
      std::exit(42);
    }
  });
  EXPECT_EQ(outcome.status, 42);
  EXPECT_EQ(outcome.out, "Lexeur_ada.Abort");
  EXPECT_EQ(outcome.err, "");
}

TEST(Report, ExceptionsHaveTheirPrintableNames) {
  EXPECT_EQ(std::string(Parse_error{}.what()), "Lexeur_ada.Parse_error");
  EXPECT_EQ(std::string(Abort{}.what()), "Lexeur_ada.Abort");
}

}  // namespace
}  // namespace analysis
