#include "report/episodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(NearestRank, ValueAtRankCeilOfPTimesNOverHundred) {
  const struct {
    std::vector<long long> sorted;
    int percent;
    long long expected;
  } cases[] = {
      {{}, 50, -1},
      {{7}, 50, 7},
      {{7}, 90, 7},
      {{1, 9}, 50, 1},                               // rank 1
      {{1, 9}, 90, 9},                               // rank ceil(1.8) = 2
      {{1, 2, 3}, 50, 2},                            // rank ceil(1.5) = 2
      {{1, 2, 3, 4}, 50, 2},                         // rank 2, no averaging
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 90, 9},      // rank 9
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 90, 10}  // rank ceil(9.9) = 10
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.sorted) + " p" + std::to_string(c.percent));
    EXPECT_EQ(report::nearest_rank(c.sorted, c.percent), c.expected);
  }
}

TEST(Attempts, OffsetsThatCannotBeOrderedAreLeftOut) {
  const struct {
    std::string offset;
    bool parsed;
    long long value;
  } offsets[] = {
      {"513950800", true, 513950800},
      {"-100", true, -100},
      {"", false, 0},
      {"-", false, 0},
      {"12a", false, 0},
      {"1000000000000000", false, 0},  // 16 digits
      {"-999999999999999", true, -999999999999999},
  };
  for (const auto& c : offsets) {
    SCOPED_TRACE(c.offset);
    long long value = 0;
    EXPECT_EQ(report::parse_offset(c.offset, value), c.parsed);
    if (c.parsed) {
      EXPECT_EQ(value, c.value);
    }
  }
  // Each offset is added to a list whose first attempt was at 1000.
  const struct {
    long long offset;
    bool kept;
  } spans[] = {
      {1000 + (1LL << 29) - 1, true},  // 2^29 - 1 seconds (17 years) after the first
      {1000 + (1LL << 29), false},     // one second more: beyond what an attempt stores
      {1000 - (1LL << 29) + 1, true},
      {1000 - (1LL << 29), false},
  };
  for (const auto& c : spans) {
    SCOPED_TRACE(c.offset);
    report::attempt_list list;
    ASSERT_TRUE(report::add_attempt(list, 1000, report::outcome::failed));
    EXPECT_EQ(report::add_attempt(list, c.offset, report::outcome::unknown), c.kept);
    EXPECT_EQ(list.attempts.size(), c.kept ? 2u : 1u);
  }
}

TEST(Attempts, AWalkInTimeOrderWhateverTheLogOrder) {
  using report::outcome;
  const struct {
    std::string label;
    std::vector<std::pair<long long, outcome>> log_order;
    std::vector<long long> fixes;
    bool open;
    long long to_first_ok, run, run_first, run_last;
  } cases[] = {
      {"negative times, out of order",
       {{0, outcome::ok}, {-50, outcome::failed}, {30, outcome::failed}, {95, outcome::ok}, {-10, outcome::ok}},
       {40, 65},
       false,
       2,
       0,
       0,
       0},
      {"refused opens an episode like failed; unknown neither opens nor closes one",
       {{10, outcome::refused}, {20, outcome::unknown}, {30, outcome::failed}, {70, outcome::ok}},
       {60},
       false,
       4,
       0,
       0,
       0},
      {"a run to the end skips unknown outcomes",
       {{10, outcome::ok},
        {20, outcome::failed},
        {25, outcome::unknown},
        {30, outcome::refused},
        {40, outcome::refused}},
       {},
       true,
       1,
       3,
       20,
       40},
      {"never OK: the run starts at the first attempt",
       {{100, outcome::failed}, {200, outcome::failed}},
       {},
       true,
       0,
       2,
       100,
       200},
      {"ties keep the log order: the success read last closes",
       {{5, outcome::failed}, {5, outcome::ok}},
       {0},
       false,
       2,
       0,
       0,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    report::attempt_list list;
    for (const auto& [offset, o] : c.log_order) ASSERT_TRUE(report::add_attempt(list, offset, o));
    std::vector<long long> fixes;
    const report::attempt_walk walk = report::walk_attempts(list, fixes);
    EXPECT_EQ(fixes, c.fixes);
    EXPECT_EQ(walk.open, c.open);
    EXPECT_EQ(walk.attempts_to_first_ok, c.to_first_ok);
    EXPECT_EQ(walk.run, c.run);
    if (c.run > 0) {
      EXPECT_EQ(walk.run_first, c.run_first);
      EXPECT_EQ(walk.run_last, c.run_last);
    }
  }
}

}  // namespace
