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
  // Each offset is added to a list whose first attempt was at 1000.
  const struct {
    std::string offset;
    bool kept;
  } cases[] = {
      {"513950800", true},   {"-100", true},         {"", false},
      {"-", false},          {"12a", false},         {"1000000000000000", false},  // 16 digits
      {"1073742823", true},   // 2^30 - 1 seconds (34 years) after the first
      {"1073742824", false},  // one second more: beyond what an attempt stores
      {"-1073740823", true}, {"-1073740824", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    report::attempt_list list;
    ASSERT_TRUE(report::add_attempt(list, "1000", true));
    EXPECT_EQ(report::add_attempt(list, c.offset, false), c.kept);
    EXPECT_EQ(list.attempts.size(), c.kept ? 2u : 1u);
  }
  report::attempt_list list;
  EXPECT_TRUE(report::add_attempt(list, "-999999999999999", false));  // a first attempt may be any 15 digits
}

TEST(Attempts, EpisodesOfAnUnorderedListWithNegativeTimes) {
  report::attempt_list list;
  // Log order: a success at 0, a failure at -50, a failure at 30, a success at 95, a success at -10.
  for (const auto& [offset, failure] : {std::pair{"0", false}, std::pair{"-50", true}, std::pair{"30", true},
                                        std::pair{"95", false}, std::pair{"-10", false}}) {
    ASSERT_TRUE(report::add_attempt(list, offset, failure));
  }
  std::vector<long long> fixes;
  EXPECT_FALSE(report::close_episodes(list, fixes));
  EXPECT_EQ(fixes, (std::vector<long long>{40, 65}));
}

}  // namespace
