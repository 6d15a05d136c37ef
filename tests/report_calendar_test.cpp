/*
 * Checks report's calendar axis against the C++ library's own calendar. A period's length picks
 * the bucket unit. Every bucket is then walked to confirm it is one whole day, Monday-based week,
 * month or year, that the buckets follow one another without gaps, and that they cover the period.
 * Each day of the period is also mapped back to the bucket that holds it.
 */
#include "report/calendar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace {

namespace chrono = std::chrono;

// The C++ library's calendar, to check ours against: a date YYYYMMDD and back.
chrono::sys_days to_sys(long long date) {
  // Splits YYYYMMDD by division: 20240307 gives year 2024, month 3 and day 7.
  return chrono::year_month_day{chrono::year(static_cast<int>(date / 10000)),
                                chrono::month(static_cast<unsigned>(date / 100 % 100)),
                                chrono::day(static_cast<unsigned>(date % 100))};
}
// The inverse of to_sys, so each day walked in the loop below can be handed to bucket_of in the
// same YYYYMMDD form.
long long to_date(chrono::sys_days d) {
  const chrono::year_month_day ymd{d};
  return static_cast<int>(ymd.year()) * 10000LL + static_cast<unsigned>(ymd.month()) * 100LL +
         static_cast<unsigned>(ymd.day());
}

// The cases sit on each side of the unit thresholds. 20240101 to 20240429 is 31+29+31+29 = 120
// days and still uses days, while one more day switches to weeks. Exactly three years uses weeks
// and a day more uses months; thirty years uses months and a day more uses years. Week buckets
// start on the Monday on or before the first day: Thursday 2023-12-28 gives 2023-12-25, and the
// 154 days from there to 2024-05-27 make 22 weeks, so 23 buckets.
TEST(Calendar, TheUnitGrowsWithThePeriodAndEveryBucketIsThere) {
  using report::calendar_unit;
  const struct {
    std::string label;
    long long first, last;
    calendar_unit unit;
    std::size_t buckets;
    std::string first_label, last_label;
  } cases[] = {
      {"one day", 20240307, 20240307, calendar_unit::day, 1, "2024-03-07", "2024-03-07"},
      {"120 days over a leap day", 20240101, 20240429, calendar_unit::day, 120, "2024-01-01", "2024-04-29"},
      {"121 days: weeks", 20240101, 20240430, calendar_unit::week, 18, "2024-01-01", "2024-04-29"},
      {"weeks from a Thursday across a year end", 20231228, 20240601, calendar_unit::week, 23, "2023-12-25",
       "2024-05-27"},
      {"weeks from a Sunday: its Monday is the day before", 20240107, 20240707, calendar_unit::week, 27, "2024-01-01",
       "2024-07-01"},
      {"exactly 3 years: weeks", 20210101, 20231231, calendar_unit::week, 157, "2020-12-28", "2023-12-25"},
      {"3 years and a day: months", 20210101, 20240101, calendar_unit::month, 37, "2021-01", "2024-01"},
      {"3 years from a leap day end the day before March 1", 20200229, 20230228, calendar_unit::week, 158, "2020-02-24",
       "2023-02-27"},
      {"and March 1 is past them", 20200229, 20230301, calendar_unit::month, 38, "2020-02", "2023-03"},
      {"ten years of logs", 20150901, 20250630, calendar_unit::month, 118, "2015-09", "2025-06"},
      {"exactly 30 years: months", 19900101, 20191231, calendar_unit::month, 360, "1990-01", "2019-12"},
      {"30 years and a day: years", 19900101, 20200101, calendar_unit::year, 31, "1990", "2020"},
      {"every stamp a log can hold", 19700101, 21991231, calendar_unit::year, 230, "1970", "2199"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const report::calendar_axis axis = report::calendar_between(c.first, c.last);
    EXPECT_EQ(axis.unit, c.unit);
    // ASSERT stops this case here, since a wrong count would make the index loops below
    // meaningless.
    ASSERT_EQ(axis.buckets, c.buckets);
    EXPECT_EQ(report::bucket_label(axis, 0), c.first_label);
    EXPECT_EQ(report::bucket_label(axis, axis.buckets - 1), c.last_label);
    // The buckets follow each other without a gap or an overlap, each a whole unit.
    for (std::size_t i = 0; i < axis.buckets; ++i) {
      SCOPED_TRACE(report::bucket_label(axis, i));
      const chrono::sys_days from = to_sys(report::bucket_first_day(axis, i));
      const chrono::sys_days to = to_sys(report::bucket_last_day(axis, i));
      const chrono::year_month_day ymd{from};
      switch (c.unit) {
        case calendar_unit::day: EXPECT_EQ(to, from); break;
        case calendar_unit::week:
          EXPECT_EQ(chrono::weekday(from), chrono::Monday);
          EXPECT_EQ(to - from, chrono::days(6));
          break;
        case calendar_unit::month:
          EXPECT_EQ(ymd.day(), chrono::day(1));
          EXPECT_EQ(to, chrono::sys_days(ymd.year() / ymd.month() / chrono::last));
          break;
        case calendar_unit::year:
          EXPECT_EQ(ymd.month() / ymd.day(), chrono::January / 1);
          EXPECT_EQ(to, chrono::sys_days(ymd.year() / chrono::December / 31));
          break;
      }
      // Each bucket must begin the day after the previous one ends, which rules out both gaps and
      // overlaps.
      if (i + 1 < axis.buckets) {
        EXPECT_EQ(to_sys(report::bucket_first_day(axis, i + 1)), to + chrono::days(1));
      }
    }
    // The first and last buckets may reach past the period, as a week does from its Monday, but
    // they must hold its first and last days.
    EXPECT_LE(to_sys(report::bucket_first_day(axis, 0)), to_sys(c.first));
    EXPECT_GE(to_sys(report::bucket_last_day(axis, axis.buckets - 1)), to_sys(c.last));
    // Each day of the period is in the bucket whose days hold it.
    std::size_t wrong = 0;
    for (chrono::sys_days d = to_sys(c.first); d <= to_sys(c.last); d += chrono::days(1)) {
      const long long date = to_date(d);
      const std::size_t i = report::bucket_of(axis, date);
      if (i >= axis.buckets || to_sys(report::bucket_first_day(axis, i)) > d ||
          to_sys(report::bucket_last_day(axis, i)) < d) {
        // Only the first three misplaced days are reported, so a broken mapping over the tens of
        // thousands of days from 1970 to 2199 does not flood the output.
        if (++wrong <= 3) ADD_FAILURE() << date << " in bucket " << i;
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// 2024-12-30 is a Monday, so that week runs to Sunday 2025-01-05; the next Monday, 2025-01-06,
// opens the following bucket, and 2024-12-29 belongs to the week before.
TEST(Calendar, AWeekAcrossAYearEndIsOneBucketLabelledWithItsMonday) {
  const report::calendar_axis axis = report::calendar_between(20241001, 20250301);
  ASSERT_EQ(axis.unit, report::calendar_unit::week);
  const std::size_t week = report::bucket_of(axis, 20241230);
  for (const long long day : {20241231, 20250101, 20250105}) EXPECT_EQ(report::bucket_of(axis, day), week) << day;
  EXPECT_EQ(report::bucket_of(axis, 20250106), week + 1);
  EXPECT_EQ(report::bucket_of(axis, 20241229), week - 1);
  EXPECT_EQ(report::bucket_label(axis, week), "2024-12-30");
}

// Day and week labels say "local date" because those buckets are named by a date, while month and
// year labels are not.
TEST(Calendar, UnitsInWords) {
  using report::calendar_unit;
  const struct {
    calendar_unit unit;
    std::string name, axis_label;
  } cases[] = {
      {calendar_unit::day, "day", "day (local date)"},
      {calendar_unit::week, "week", "week of (local date)"},
      {calendar_unit::month, "month", "month"},
      {calendar_unit::year, "year", "year"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(report::unit_name(c.unit), c.name);
    EXPECT_EQ(report::unit_axis_label(c.unit), c.axis_label);
  }
}

}  // namespace
