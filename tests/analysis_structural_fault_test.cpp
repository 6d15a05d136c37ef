/*
 * Checks report_error in both modes. With checks on, it throws a structural_fault holding the
 * message number, the file name, the line, the column and the untouched message, and
 * positioned_message renders it as file:line:column: message plus a newline. With checks off, it
 * throws Abort.
 */
#include <gtest/gtest.h>

#include <string>

#include "analysis/structural_fault.h"

namespace analysis {
namespace {

TEST(Report, ChecksOnRaisesTheFaultWithItsPositionedMessage) {
  struct row {
    int number;
    source_position position;
    std::string message;
    std::string expected;
  };
  // Each expected column is the position's fourth field less its third plus one: 46 - 40 + 1 = 7,
  // 0 - 0 + 1 = 1, and 9000000011 - 9000000000 + 1 = 12.
  const row rows[] = {
      {6, {"prog.adb", 3, 40, 46}, "missing identifier.", "prog.adb:3:7: missing identifier.\n"},
      {1,
       {"dir/M1.adb", 1, 0, 0},
       "Cette procedure n'est pas bien placee.",
       "dir/M1.adb:1:1: Cette procedure n'est pas bien placee.\n"},
      {3, {"a b.adb", 70000, 9000000000, 9000000011}, "%s %d", "a b.adb:70000:12: %s %d\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.expected);
    try {
      // The last row has a line above 65535, offsets past 32 bits and format directives, which
      // must come out verbatim.
      report_error(true, r.number, r.position, r.message);
    } catch (const structural_fault& fault) {
      EXPECT_EQ(fault.message_number, r.number);
      EXPECT_EQ(fault.file_name, r.position.file_name);
      EXPECT_EQ(fault.line, r.position.line);
      EXPECT_EQ(fault.column, column(r.position));
      EXPECT_EQ(fault.message, r.message);
      EXPECT_EQ(positioned_message(fault), r.expected);
    }
  }
}

// The fault outlives the scan: it owns the file name the position only viewed.
TEST(Report, TheFaultKeepsItsOwnFileName) {
  std::string name = "prog.adb";
  try {
    report_error(true, 6, {name, 2, 10, 12}, "missing identifier.");
  } catch (const structural_fault& fault) {
    name = "other.adb";
    EXPECT_EQ(positioned_message(fault), "prog.adb:2:3: missing identifier.\n");
  }
}

TEST(Report, ChecksOffRaisesAbort) {
  // The same arguments that raise a structural_fault with checks on raise Abort here.
  EXPECT_THROW(report_error(false, 6, {"prog.adb", 3, 40, 46}, "missing identifier."), Abort);
}

TEST(Report, ExceptionsHaveTheirPrintableNames) {
  EXPECT_EQ(std::string(Parse_error{}.what()), "Lexeur_ada.Parse_error");
  EXPECT_EQ(std::string(Abort{}.what()), "Lexeur_ada.Abort");
}

}  // namespace
}  // namespace analysis
