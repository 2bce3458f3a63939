// Dates and times in the reader's own time zone.
#include "report/local_time.hpp"

#include <charconv>
#include <cstdio>
#include <ctime>

namespace zorbel::report {

namespace {

// Turns millisecond timestamps into local days, clock text and ISO text, and converts between day
// counts and calendar dates. Timestamp functions take their fields from localTm, which applies the
// system's time zone. Day counts carry no zone: localDay numbers the local date through
// daysFromCivil, so days stay whole numbers apart even when a clock change makes one last 23 or 25
// hours.
std::tm localTm(std::int64_t ms) {
  // Floor, not truncation, so a moment before 1970 still falls on its own second.
  const std::int64_t secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  const auto t = static_cast<std::time_t>(secs);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

// Days from 1970-01-01 of a date in the proleptic Gregorian calendar.
constexpr int daysFromCivil(int y, int m, int d) {
  // Years are counted from March, so a leap day falls at the end of its year and shifts no later
  // month.
  y -= m <= 2 ? 1 : 0;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // Days since 1 March: 3 December gives m - 3 = 9, (153 * 9 + 2) / 5 = 275, plus 2 is 277.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

constexpr bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

int localDay(std::int64_t ms) {
  const std::tm local = localTm(ms);
  return daysFromCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

CivilDate civilDate(int day) {
  // The inverse of daysFromCivil.
  const int z = day + 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  // The corrections take out leap days before dividing. For the last day of an era, 146096 - 100 +
  // 4 - 1 = 145999 gives year 399; without the final term it would give 400.
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int d = doy - (153 * mp + 2) / 5 + 1;
  const int m = mp < 10 ? mp + 3 : mp - 9;
  const int y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  // 1970-01-01 was a Thursday.
  const int weekday = ((day + 3) % 7 + 7) % 7;
  return {y, m, d, weekday};
}

std::string dayText(int day) {
  // The cast comes before the multiplication, because a 32-bit int would overflow from day 24856
  // on.
  const std::time_t secs = static_cast<std::time_t>(day) * 86400;
  std::tm d{};
  // UTC is right here, since the day was already counted locally and another shift could change
  // the date.
  gmtime_r(&secs, &d);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.tm_year + 1900, d.tm_mon + 1, d.tm_mday);
  return buf;
}

std::string clockText(std::int64_t ms) {
  const std::tm local = localTm(ms);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", local.tm_hour, local.tm_min);
  return buf;
}

std::string isoLocal(std::int64_t ms) {
  const std::tm local = localTm(ms);
  const long offsetMin = local.tm_gmtoff / 60;
  // The sign is printed separately, so -210 minutes becomes -03:30.
  const long absMin = offsetMin < 0 ? -offsetMin : offsetMin;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offsetMin < 0 ? '-' : '+', absMin / 60,
                absMin % 60);
  return buf;
}

std::optional<int> parseIsoDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto number = [&](std::size_t at, std::size_t len) -> std::optional<int> {
    int v = 0;
    const char* first = text.data() + at;
    const char* last = first + len;
    // from_chars would accept a leading minus, so each character must be a digit first.
    for (const char* p = first; p != last; ++p)
      if (*p < '0' || *p > '9') return std::nullopt;
    auto [p, ec] = std::from_chars(first, last, v);
    if (ec != std::errc{} || p != last) return std::nullopt;
    return v;
  };
  const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
  if (!y || !m || !d || *y < 1970 || *m < 1 || *m > 12 || *d < 1) return std::nullopt;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is known to be 1 to 12 by now, so the index is valid. 2024-02-29 passes and
  // 2023-02-29 does not.
  const int inMonth = kDays[*m - 1] + (*m == 2 && leap(*y) ? 1 : 0);
  if (*d > inMonth) return std::nullopt;
  return daysFromCivil(*y, *m, *d);
}

}  // namespace zorbel::report
