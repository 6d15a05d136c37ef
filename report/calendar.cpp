#include "report/calendar.h"

#include <cstdio>

#include "usage_log/parse.h"

namespace report {
namespace {

// Days since 1970-01-01 of the date YYYYMMDD. A day past the end of its month (February 29 of a
// common year) runs on into the next: the day after February 28.
long long serial_of(long long year, long long month, long long day) {
  return usage_log::days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
}
long long serial_of(long long date) { return serial_of(date / 10000, date / 100 % 100, date % 100); }

// The Monday that begins the week of `serial`; 1970-01-01 was a Thursday.
long long monday_of(long long serial) {
  const long long from_monday = ((serial + 3) % 7 + 7) % 7;
  return serial - from_monday;
}

// The month of a date YYYYMMDD as year * 12 + month - 1.
long long month_of(long long date) { return date / 10000 * 12 + date / 100 % 100 - 1; }

// Whether the period from `first` to `last` (dates YYYYMMDD) ends before the date `years` after
// `first`.
bool within_years(long long first, long long last, int years) {
  return serial_of(last) < serial_of(first / 10000 + years, first / 100 % 100, first % 100);
}

long long first_serial(const calendar_axis& axis, std::size_t i) {
  const auto n = static_cast<long long>(i);
  switch (axis.unit) {
    case calendar_unit::day: return axis.origin + n;
    case calendar_unit::week: return axis.origin + 7 * n;
    case calendar_unit::month: {
      const long long month = axis.origin + n;
      return serial_of(month / 12, month % 12 + 1, 1);
    }
    case calendar_unit::year: return serial_of(axis.origin + n, 1, 1);
  }
  return axis.origin + n;
}

}  // namespace

// In eras of 400 years (146097 days) of years that begin on March 1, so that a leap day ends its year.
long long date_of(long long serial) {
  const long long z = serial + 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;                                       // day of the era, 0 to 146096
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // year of the era, 0 to 399
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // day of the year from March 1
  const long long mp = (5 * doy + 2) / 153;                                     // month from March, 0 to 11
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return year * 10000 + month * 100 + day;
}

calendar_axis calendar_between(long long first_day, long long last_day) {
  const long long first = serial_of(first_day), last = serial_of(last_day);
  calendar_axis axis;
  if (last - first + 1 <= k_max_days_in_days) {
    axis = {calendar_unit::day, first, static_cast<std::size_t>(last - first + 1)};
  } else if (within_years(first_day, last_day, k_max_years_in_weeks)) {
    const long long monday = monday_of(first);
    axis = {calendar_unit::week, monday, static_cast<std::size_t>((monday_of(last) - monday) / 7 + 1)};
  } else if (within_years(first_day, last_day, k_max_years_in_months)) {
    const long long month = month_of(first_day);
    axis = {calendar_unit::month, month, static_cast<std::size_t>(month_of(last_day) - month + 1)};
  } else {
    axis = {calendar_unit::year, first_day / 10000, static_cast<std::size_t>(last_day / 10000 - first_day / 10000 + 1)};
  }
  return axis;
}

std::size_t bucket_of(const calendar_axis& axis, long long day) {
  long long i = 0;
  switch (axis.unit) {
    case calendar_unit::day: i = serial_of(day) - axis.origin; break;
    case calendar_unit::week: i = (monday_of(serial_of(day)) - axis.origin) / 7; break;
    case calendar_unit::month: i = month_of(day) - axis.origin; break;
    case calendar_unit::year: i = day / 10000 - axis.origin; break;
  }
  return static_cast<std::size_t>(i);
}

long long bucket_first_day(const calendar_axis& axis, std::size_t i) { return date_of(first_serial(axis, i)); }

long long bucket_last_day(const calendar_axis& axis, std::size_t i) { return date_of(first_serial(axis, i + 1) - 1); }

std::string bucket_label(const calendar_axis& axis, std::size_t i) {
  const long long first = bucket_first_day(axis, i);
  const long long year = first / 10000, month = first / 100 % 100, day = first % 100;
  char text[32] = "";
  switch (axis.unit) {
    case calendar_unit::day:
    case calendar_unit::week: std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", year, month, day); break;
    case calendar_unit::month: std::snprintf(text, sizeof text, "%04lld-%02lld", year, month); break;
    case calendar_unit::year: std::snprintf(text, sizeof text, "%04lld", year); break;
  }
  return text;
}

std::string_view unit_name(calendar_unit unit) {
  switch (unit) {
    case calendar_unit::day: return "day";
    case calendar_unit::week: return "week";
    case calendar_unit::month: return "month";
    case calendar_unit::year: return "year";
  }
  return "day";
}

std::string_view unit_axis_label(calendar_unit unit) {
  switch (unit) {
    case calendar_unit::day: return "day (local date)";
    case calendar_unit::week: return "week of (local date)";
    case calendar_unit::month: return "month";
    case calendar_unit::year: return "year";
  }
  return "day (local date)";
}

}  // namespace report
