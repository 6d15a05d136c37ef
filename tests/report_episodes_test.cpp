/*
 * Tests the timing of attempts. nearest_rank picks a percentile from a sorted list, and
 * parse_offset reads a signed offset. add_attempt keeps an attempt only if it lies close enough to
 * the list's first. walk_attempts takes the attempts in time order and reports whether an episode
 * of failures is still open, how many attempts come up to the first success and the trailing run
 * of failures. It also appends to `fixes` the seconds from each episode's opening to the success
 * that closes it; an overload takes one kind per attempt and groups fixes and failure strings by
 * kind.
 */
#include "report/episodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Nearest rank with no interpolation: the rank is ceil(p * n / 100), counted from 1, and an empty
// list gives -1. For {1, 9} at 90 the rank is ceil(1.8) = 2, so the value is 9.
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
  // An offset is an optional minus and decimal digits. An empty text, a lone minus or a trailing
  // letter fails, and so does the sixteen-digit case, while fifteen digits with a minus pass. On
  // failure only the result is checked, not `value`.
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
    // The second attempt is kept only when it lies less than 2^29 seconds from the first, on
    // either side. One not kept leaves the list with its single attempt.
    EXPECT_EQ(report::add_attempt(list, c.offset, report::outcome::unknown), c.kept);
    EXPECT_EQ(list.attempts.size(), c.kept ? 2u : 1u);
  }
}

TEST(Attempts, AWalkInTimeOrderWhateverTheLogOrder) {
  using report::outcome;
  // Traces of the first two cases. In time order, -50 F, -10 S, 0 S, 30 F, 95 S gives fixes -10 -
  // (-50) = 40 and 95 - 30 = 65, and the first success is attempt 2. In the second case the
  // refused attempt at 10 opens the episode and the failure at 30 does not reopen it, so the fix
  // is 70 - 10 = 60. The unknown attempt is still counted among the 4 up to the first success.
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
    // An attempt not kept ends the whole test, so no walk runs on a partial list.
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

// Attempts with kinds of compiler error: 'a' to 'z' a failed build whose error line has that kind,
// 'F' a failed build without one, 'S' a success, 'R' refused, 'U' unknown; `log_order` holds each
// attempt's time and letter.
TEST(Attempts, KindsGoWithTheirAttemptsIntoTimeOrder) {
  using report::outcome;
  const struct {
    std::string label;
    std::vector<std::pair<long long, char>> log_order;
    // Kinds in these expectations count from 0 for 'a'. The kinds passed to the walk count from 1
    // and keep 0 for no kind, as built below.
    std::vector<std::pair<std::uint32_t, long long>> fixes, strings;  // kind ('a' = 0), then seconds or builds
  } cases[] = {
      {"one kind three times, then a success: a string of 3, an episode of that kind",
       {{0, 'a'}, {10, 'a'}, {20, 'a'}, {50, 'S'}},
       {{0, 50}},
       {{0, 3}}},
      {"read out of order: the kinds follow their attempts",
       {{20, 'a'}, {50, 'S'}, {0, 'b'}, {10, 'a'}},
       {{1, 50}},
       {{0, 2}}},
      {"a different kind ends a string; a single build is no string",
       {{0, 'a'}, {1, 'a'}, {2, 'b'}, {3, 'a'}, {4, 'a'}, {5, 'a'}},
       {},
       {{0, 2}, {0, 3}}},
      {"a refused attempt, a build without an error line and a success end a string",
       {{0, 'a'}, {1, 'a'}, {2, 'R'}, {3, 'a'}, {4, 'a'}, {5, 'F'}, {6, 'a'}, {7, 'a'}, {8, 'S'}, {9, 'a'}, {10, 'a'}},
       {{0, 8}},
       {{0, 2}, {0, 2}, {0, 2}, {0, 2}}},
      {"unknown outcomes are skipped", {{0, 'a'}, {1, 'U'}, {2, 'a'}, {3, 'U'}}, {}, {{0, 2}}},
      {"an episode opened by a refused attempt or a failed build without a line has no kind",
       {{0, 'R'}, {5, 'a'}, {10, 'S'}, {20, 'F'}, {25, 'b'}, {40, 'S'}, {50, 'c'}, {51, 'R'}, {90, 'S'}},
       {{2, 40}},
       {}},
      {"an episode still open gives no time", {{0, 'a'}, {9, 'a'}}, {}, {{0, 2}}},
  };
  // Trace of the second case: in time order, b at 0 opens an episode that the success at 50
  // closes, giving kind 1 and 50 seconds, while a at 10 and 20 make a string of 2 of kind 0. In
  // the sixth case, the episodes opened at 0 by R and at 20 by F give no fix. Only c at 50, closed
  // at 90, does.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    report::attempt_list list;
    std::vector<std::uint32_t> kinds;
    for (const auto& [offset, letter] : c.log_order) {
      const outcome o = letter == 'S'   ? outcome::ok
                        : letter == 'R' ? outcome::refused
                        : letter == 'U' ? outcome::unknown
                                        : outcome::failed;
      ASSERT_TRUE(report::add_attempt(list, offset, o));
      // 'a' becomes 1, so the reported kinds are these values minus one; every other letter gives
      // 0.
      kinds.push_back(letter >= 'a' && letter <= 'z' ? static_cast<std::uint32_t>(letter - 'a' + 1) : 0);
    }
    std::vector<long long> fixes, plain_fixes;
    report::kind_walk by_kind;
    // Copied before any walk, so the plain walk below runs on the same attempts in the same log
    // order.
    report::attempt_list plain = list;
    const report::attempt_walk walk = report::walk_attempts(list, fixes, kinds, by_kind);
    EXPECT_EQ(by_kind.fixes, c.fixes);
    EXPECT_EQ(by_kind.strings, c.strings);
    // The kinds change nothing of the walk itself.
    const report::attempt_walk plain_walk = report::walk_attempts(plain, plain_fixes);
    EXPECT_EQ(fixes, plain_fixes);
    EXPECT_EQ(std::tie(walk.open, walk.run, walk.attempts_to_first_ok),
              std::tie(plain_walk.open, plain_walk.run, plain_walk.attempts_to_first_ok));
    // After both walks the two lists must match, so the kinds change nothing of the attempts'
    // order.
    EXPECT_EQ(list.attempts, plain.attempts);
  }
}

}  // namespace
