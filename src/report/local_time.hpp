// Dates and times as the reader's own clock shows them, and ISO dates read back.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorbel::report {

// Days in the reader's own time zone, counted from 1970-01-01.
int localDay(std::int64_t ms);
// A day counted from 1970-01-01 as the calendar has it; weekday 0 is Monday, 6 Sunday.
struct CivilDate {
  int year, month, day, weekday;
};
CivilDate civilDate(int day);
// "2024-12-03" of a day counted from 1970-01-01.
std::string dayText(int day);
// "18:05" in the reader's own time zone.
std::string clockText(std::int64_t ms);
// ISO 8601 in local time with its offset from UTC: "2026-12-23T18:05:00+01:00".
std::string isoLocal(std::int64_t ms);
// A date written YYYY-MM-DD that exists in the calendar, as a day counted from 1970-01-01.
std::optional<int> parseIsoDate(std::string_view text);

}  // namespace zorbel::report
