/*
 * Checks report::duplicate_filter, which tells whether a record repeats one of the latest records
 * already seen from the same host. Each test starts a filter and expects start_duplicate_filter to
 * return an empty string. It then passes records through seen_before in order. Every call both
 * answers and remembers, so each expectation depends on all the steps before it.
 */
#include "report/duplicates.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each step: a record of a host, and whether it is a copy of one of that host's latest.
struct step {
  const char* host;
  const char* record;
  bool copy;
};

// Feeds the steps to one filter in the given order and numbers them from 1 in the trace, so a
// failing expectation names its step.
void expect_steps(report::duplicate_filter& filter, std::initializer_list<step> steps) {
  int n = 0;
  for (const step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(++n) + ": " + s.host + " " + s.record);
    EXPECT_EQ(report::seen_before(filter, s.host, s.record), s.copy);
  }
}

TEST(Duplicates, ARecordIsACopyOnlyOfTheSameRecordOfTheSameHost) {
  report::duplicate_filter filter;
  ASSERT_EQ(report::start_duplicate_filter(filter), "");
  // A trailing blank or another pid makes a new record. The same text from pc2 is new the first
  // time and a copy the second. An empty host with an empty record behaves like any other pair.
  expect_steps(filter, {
                           {"pc1", "Mar  4 09:10:01 pc1 orvik[301]: a", false},
                           {"pc1", "Mar  4 09:10:01 pc1 orvik[301]: a", true},
                           {"pc1", "Mar  4 09:10:01 pc1 orvik[301]: a ", false},
                           {"pc1", "Mar  4 09:10:01 pc1 orvik[302]: a", false},
                           {"pc2", "Mar  4 09:10:01 pc1 orvik[301]: a", false},
                           {"pc1", "Mar  4 09:10:01 pc1 orvik[301]: a", true},
                           {"pc2", "Mar  4 09:10:01 pc1 orvik[301]: a", true},
                           {"", "", false},
                           {"", "", true},
                       });
}

TEST(Duplicates, OnlyTheLatestRecordsOfEachHostAreRemembered) {
  report::duplicate_filter filter;
  ASSERT_EQ(report::start_duplicate_filter(filter), "");
  // Set after the start and before any record. Trace for pc1: a, b and c fill its three places,
  // and the copies of a and b take none. Then d drops a, leaving b, c, d. So a is new again and
  // drops b, which is then new too.
  filter.memory = 3;
  // pc1's a leaves its memory with d; pc2's records do not push pc1's out; a copy takes no room.
  expect_steps(filter, {
                           {"pc1", "a", false},
                           {"pc2", "x", false},
                           {"pc2", "y", false},
                           {"pc2", "z", false},
                           {"pc2", "w", false},
                           {"pc1", "b", false},
                           {"pc1", "c", false},
                           {"pc1", "a", true},
                           {"pc1", "b", true},
                           {"pc1", "d", false},
                           {"pc1", "a", false},
                           {"pc1", "b", false},
                           {"pc2", "x", false},
                           {"pc2", "w", true},
                       });
}

TEST(Duplicates, TheKeyIsDrawnAnewEachRun) {
  // Two filters hash differently, and each still finds its own copies.
  report::duplicate_filter one, other;
  ASSERT_EQ(report::start_duplicate_filter(one), "");
  ASSERT_EQ(report::start_duplicate_filter(other), "");
  EXPECT_NE(std::string(reinterpret_cast<const char*>(&one.hash), sizeof one.hash),
            std::string(reinterpret_cast<const char*>(&other.hash), sizeof other.hash));
  expect_steps(one, {{"h", "r", false}, {"h", "r", true}});
  expect_steps(other, {{"h", "r", false}, {"h", "r", true}});
}

}  // namespace
