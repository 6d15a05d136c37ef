#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The calendar a time chart is drawn along: one bucket per day, week, month or year from the first
// day of the log to the last, every one of them present whether entries fell in it or not, so that
// a holiday shows as a gap and not as a missing bar. The unit grows with the period, so that a log
// of ten years, or a broken one whose stamps run from 1970 to 2199, still makes a few hundred
// buckets at most.

namespace report {

// How long a bucket of a calendar axis is. Weeks run from Monday to Sunday.
enum class calendar_unit : std::uint8_t { day, week, month, year };

// The longest period drawn a bar per day, counted in days with both ends; and the longest drawn a
// bar per week and per month, in years: up to the day before the first day's date that many years
// later (from February 29, up to February 28).
inline constexpr long long k_max_days_in_days = 120;
inline constexpr int k_max_years_in_weeks = 3, k_max_years_in_months = 30;

// The buckets from a first to a last day, in order of time.
struct calendar_axis {
  calendar_unit unit = calendar_unit::day;
  // The first bucket: for days and weeks, its first day (a Monday for weeks) as days since
  // 1970-01-01; for months, year * 12 + month - 1; for years, the year.
  long long origin = 0;
  std::size_t buckets = 0;
};

// The axis from `first_day` to `last_day`, dates YYYYMMDD with `first_day` <= `last_day`.
calendar_axis calendar_between(long long first_day, long long last_day);

// The index of the bucket that holds `day` (YYYYMMDD, from the axis's first to its last day).
std::size_t bucket_of(const calendar_axis& axis, long long day);

// The first and the last day (YYYYMMDD) of bucket `i`: whole weeks, months and years, so that the
// first and the last bucket may begin before the period or end after it.
long long bucket_first_day(const calendar_axis& axis, std::size_t i);
long long bucket_last_day(const calendar_axis& axis, std::size_t i);

// Bucket `i` as its tick says it: a day or a week's Monday "YYYY-MM-DD", a month "YYYY-MM", a
// year "YYYY".
std::string bucket_label(const calendar_axis& axis, std::size_t i);

// The date YYYYMMDD of `serial`, days since 1970-01-01: the inverse of days_from_civil.
long long date_of(long long serial);

// The unit in words, for titles: "day", "week", "month", "year".
std::string_view unit_name(calendar_unit unit);

// The label of a time axis in `unit`: "day (local date)", "week of (local date)", "month", "year".
std::string_view unit_axis_label(calendar_unit unit);

}  // namespace report
