/*
 * Converts between the double that counts days and calendar fields, and between that double and
 * its text. Both directions meet in CivilTime: a double is split into a day and rounded seconds
 * before it is formatted, and a text is parsed into the same fields and checked before it becomes
 * a double. The calendar arithmetic counts from 1 January 1970, so kOleDayOfUnixEpoch is taken off
 * on one way and added on the other. Nothing here keeps state between calls.
 */
#include "platform/dao/ole_date.h"

#include <cmath>
#include <cstdio>

#include "platform/dao/dao.h"

namespace travik {
namespace {

constexpr long long kOleDayOfUnixEpoch = 25569;  // 1 January 1970
constexpr long long kSecondsPerDay = 86400;

// Days since 1 January 1970 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // January and February count as the end of the year before, which puts the leap day last in its
  // year.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(y + (month <= 2));
}

}  // namespace

CivilTime OleDateToCivil(double date) {
  double whole = 0;
  double fraction = std::modf(date, &whole);
  long long day = static_cast<long long>(whole);
  long long seconds = std::llround(std::fabs(fraction) * kSecondsPerDay);
  // This holds for negative dates too: -1.999999 is day -1 just before midnight and becomes day 0.
  if (seconds >= kSecondsPerDay) {  // 23:59:59.6 rounds to midnight of the next day
    seconds -= kSecondsPerDay;
    ++day;
  }
  CivilTime t{};
  CivilFromDays(day - kOleDayOfUnixEpoch, t.year, t.month, t.day);
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  return t;
}

double CivilToOleDate(const CivilTime& t) {
  const long long day =
      DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) +
      kOleDayOfUnixEpoch;
  const double fraction = (t.hour * 3600.0 + t.minute * 60.0 + t.second) / kSecondsPerDay;
  // Below zero the time is subtracted: 29 December 1899, 06:00 is -1 - 0.25 = -1.25, while adding
  // would give -0.75, which reads back as 30 December, 18:00.
  return day < 0 ? static_cast<double>(day) - fraction : static_cast<double>(day) + fraction;
}

std::string OleDateText(double date) {
  const CivilTime t = OleDateToCivil(date);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

std::optional<double> ParseOleDateText(std::string_view text) {
  CivilTime t{};
  const std::string s(text);
  int consumed = 0;
  char sep = 0;
  // The count from %n must be 10, so 2024-1-5, which uses up 8 characters, is refused.
  if (std::sscanf(s.c_str(), "%4d-%2d-%2d%n", &t.year, &t.month, &t.day, &consumed) != 3 ||
      consumed != 10)
    return std::nullopt;
  if (s.size() != 10) {
    int more = 0;
    if (std::sscanf(s.c_str() + 10, "%c%2d:%2d:%2d%n", &sep, &t.hour, &t.minute, &t.second,
                    &more) != 4 ||
        (sep != ' ' && sep != 'T') || more != 9 || s.size() != 19)
      return std::nullopt;
  }
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59 || t.second > 59 ||
      t.hour < 0 || t.minute < 0 || t.second < 0)
    return std::nullopt;
  int y = 0, m = 0, d = 0;  // refuse 31 February and its kind
  // A day past the month's end runs on into the next month: 2023-02-31 comes back as 3 March and
  // no longer matches.
  CivilFromDays(DaysFromCivil(t.year, t.month, t.day), y, m, d);
  if (y != t.year || m != t.month || d != t.day) return std::nullopt;
  return CivilToOleDate(t);
}

COleDateTime::COleDateTime(double date) {
  const CivilTime t = OleDateToCivil(date);
  year_ = t.year;
  month_ = t.month;
  day_ = t.day;
  hour_ = t.hour;
  minute_ = t.minute;
  second_ = t.second;
}

}  // namespace travik
