// OLE dates (days since 30 December 1899, the time of day as the fraction) and their text form
// in the file, "YYYY-MM-DD HH:MM:SS", which every SQLite date function understands.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace travik {

struct CivilTime {
  int year, month, day, hour, minute, second;
};

// Rounded to the nearest second. A negative date counts its days backwards and its time of
// day forwards, as OLE does (-1.25 is 29 December 1899, 06:00).
CivilTime OleDateToCivil(double date);
double CivilToOleDate(const CivilTime& t);

std::string OleDateText(double date);
// "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (also with a T); nothing else.
std::optional<double> ParseOleDateText(std::string_view text);

}  // namespace travik
