#include "report/duplicates.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each step: a record of a host with its stamp, and whether it is a copy of one of that host's
// latest.
struct step {
  std::string host, stamp, record;
  bool copy;
};

void expect_steps(report::duplicate_filter& filter, const std::vector<step>& steps) {
  int n = 0;
  for (const step& s : steps) {
    SCOPED_TRACE("step " + std::to_string(++n) + ": " + s.host + " " + s.stamp + " " + s.record);
    EXPECT_EQ(report::seen_before(filter, s.host, s.stamp, s.record), s.copy);
  }
}

report::duplicate_filter started_filter(std::size_t memory = report::k_duplicate_memory) {
  report::duplicate_filter filter;
  EXPECT_EQ(report::start_duplicate_filter(filter), "");
  filter.memory = memory;
  return filter;
}

TEST(Duplicates, ARecordIsACopyOnlyOfTheSameRecordOfTheSameHost) {
  report::duplicate_filter filter = started_filter();
  const std::string a = "Mar  4 09:10:01 pc1 orvik[301]: a";
  expect_steps(filter, {
                           {"pc1", "Mar  4 09:10:01", a, false},
                           {"pc1", "Mar  4 09:10:01", a, true},
                           {"pc1", "Mar  4 09:10:01", a + " ", false},
                           {"pc1", "Mar  4 09:10:01", "Mar  4 09:10:01 pc1 orvik[302]: a", false},
                           {"pc2", "Mar  4 09:10:01", a, false},
                           {"pc1", "Mar  4 09:10:01", a, true},
                           {"pc2", "Mar  4 09:10:01", a, true},
                           {"", "", "", false},
                           {"", "", "", true},
                       });
}

TEST(Duplicates, ACopyIsFoundWhateverCameBetween) {
  // Copies sent again after later records (the set is needed), among many records of one stamp
  // (past the few compared one by one), and after the clock was set back.
  report::duplicate_filter filter = started_filter();
  std::vector<step> steps;
  for (int i = 0; i < 50; ++i) steps.push_back({"pc1", "Mar  4 09:10:01", "a" + std::to_string(i), false});
  steps.push_back({"pc1", "Mar  4 09:10:01", "a0", true});
  steps.push_back({"pc1", "Mar  4 09:10:01", "a49", true});
  steps.push_back({"pc1", "Mar  4 09:10:02", "b", false});
  steps.push_back({"pc1", "Mar  4 09:10:01", "a7", true});
  steps.push_back({"pc1", "Mar  4 09:10:02", "b", true});
  steps.push_back({"pc1", "Mar  4 09:09:00", "c", false});
  steps.push_back({"pc1", "Mar  4 09:09:00", "c", true});
  steps.push_back({"pc1", "Mar  4 09:10:03", "d", false});
  steps.push_back({"pc1", "Mar  4 09:09:00", "c", true});
  steps.push_back({"pc1", "Mar  4 09:10:02", "b", true});
  // Into the next year, whose stamps say none.
  steps.push_back({"pc1", "Dec 31 23:59:59", "e", false});
  steps.push_back({"pc1", "Jan  1 00:00:01", "f", false});
  steps.push_back({"pc1", "Dec 31 23:59:59", "e", true});
  steps.push_back({"pc1", "Jan  1 00:00:01", "f", true});
  steps.push_back({"pc1", "Mar  4 09:10:02", "b", true});
  expect_steps(filter, steps);
}

TEST(Duplicates, OnlyTheLatestRecordsOfEachHostAreRemembered) {
  // pc1's a leaves its memory of 3 with d, through the set and through the stamp's own records;
  // pc2's records take none of pc1's room; a copy takes no room.
  for (const bool same_stamp : {false, true}) {
    SCOPED_TRACE(same_stamp ? "one stamp" : "stamps in order");
    report::duplicate_filter filter = started_filter(3);
    int second = 0;
    const auto at = [&] {
      return same_stamp ? std::string("Mar  4 09:10:01") : "Mar  4 09:10:" + std::to_string(10 + ++second);
    };
    const std::string early = "Mar  4 08:00:00";
    expect_steps(filter, {
                             {"pc1", at(), "a", false},
                             {"pc2", at(), "x", false},
                             {"pc2", at(), "y", false},
                             {"pc2", at(), "z", false},
                             {"pc2", at(), "w", false},
                             {"pc1", at(), "b", false},
                             {"pc1", at(), "c", false},
                             {"pc1", early, "a", true},
                             {"pc1", early, "b", true},
                             {"pc1", at(), "d", false},
                             {"pc1", early, "a", false},
                             {"pc1", early, "b", false},
                             {"pc2", early, "x", false},
                             {"pc2", early, "w", true},
                         });
  }
}

TEST(Duplicates, TheKeyIsDrawnAnewEachRun) {
  // Two filters hash differently, and each still finds its own copies.
  report::duplicate_filter one = started_filter(), other = started_filter();
  EXPECT_NE(std::string(reinterpret_cast<const char*>(&one.hash), sizeof one.hash),
            std::string(reinterpret_cast<const char*>(&other.hash), sizeof other.hash));
  expect_steps(one, {{"h", "", "r", false}, {"h", "", "r", true}});
  expect_steps(other, {{"h", "", "r", false}, {"h", "", "r", true}});
}

TEST(Duplicates, StampsAreOrderedByTime) {
  const char* in_order[][2] = {
      {"Jan  9 23:59:59", "Feb  1 00:00:00"},
      {"Mar  4 09:10:01", "Mar 14 09:10:01"},
      {"Mar 14 09:10:01", "Mar 14 09:10:02"},
      {"Sep 30 23:59:59", "Oct  1 00:00:00"},
      {"Nov 30 23:59:59", "Dec  1 00:00:00"},
      {"2024-03-04T09:10:01.9+01:00", "2024-03-04T09:10:02.000001+01:00"},
      {"2024-12-31T23:59:59Z", "2025-01-01T00:00:00Z"},
  };
  for (const auto& pair : in_order) {
    SCOPED_TRACE(std::string(pair[0]) + " < " + pair[1]);
    EXPECT_LT(report::stamp_key(pair[0]), report::stamp_key(pair[1]));
  }
  EXPECT_EQ(report::stamp_key("Mar 14 09:10:01"), 314091001);
  EXPECT_EQ(report::stamp_key("2024-03-04T09:10:01.1+01:00"), report::stamp_key("2024-03-04T09:10:01.2+01:00"));
}

}  // namespace
