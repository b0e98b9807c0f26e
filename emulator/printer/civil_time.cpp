/*
 * Converts between civil seconds and calendar fields through `std::chrono::year_month_day` on
 * `sys_days`, and formats those fields as the printer's texts. `ToCivil` and `FromCivil` underlie
 * everything else: every formatter calls `ToCivil`, and `DayKey`/`DayStart` pack a day into
 * yyyymmdd and back. `HostLocalSeconds` takes the local broken-down time and encodes it as if it
 * were UTC, so the zone and daylight offset are folded into the count.
 */
#include "printer/civil_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace velto::emu {
namespace {

namespace chr = std::chrono;

constexpr std::int64_t kDay = 86400;

// Rounds toward negative infinity where `/` truncates. For example -1 by 86400 gives -1, not 0, so
// second -1 becomes 1969-12-31 23:59:59.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

std::string Two(int v) {
  char buf[24];
  // `% 100` keeps the last two digits, so year 2024 prints "24".
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

}  // namespace

std::int64_t HostLocalSeconds() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return FromCivil({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                    local.tm_min, local.tm_sec});
}

CivilTime ToCivil(std::int64_t seconds) {
  // Example: 90061 gives days 1 and rest 3661, which is 1970-01-02 01:01:01.
  std::int64_t days = FloorDiv(seconds, kDay);
  std::int64_t rest = seconds - days * kDay;
  chr::year_month_day ymd{chr::sys_days{chr::days{days}}};
  return {static_cast<int>(ymd.year()),
          static_cast<int>(static_cast<unsigned>(ymd.month())),
          static_cast<int>(static_cast<unsigned>(ymd.day())),
          static_cast<int>(rest / 3600),
          static_cast<int>(rest / 60 % 60),
          static_cast<int>(rest % 60)};
}

std::int64_t FromCivil(const CivilTime& t) {
  chr::year_month_day ymd{chr::year{t.year}, chr::month{static_cast<unsigned>(t.month)},
                          chr::day{static_cast<unsigned>(t.day)}};
  std::int64_t days = chr::sys_days{ymd}.time_since_epoch().count();
  // Time fields are added as plain seconds, so an hour of 25 would land in the next day.
  return days * kDay + t.hour * 3600 + t.minute * 60 + t.second;
}

std::optional<std::int64_t> MakeDate(int day, int month, int year) {
  if (year < 100) year += 2000;
  // Ranges are checked before the unsigned casts. `ok()` then rejects days a month lacks, such as
  // 31/04 or 29/02 outside a leap year.
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  chr::year_month_day ymd{chr::year{year}, chr::month{static_cast<unsigned>(month)},
                          chr::day{static_cast<unsigned>(day)}};
  if (!ymd.ok()) return std::nullopt;
  return FromCivil({year, month, day, 0, 0, 0});
}

std::optional<std::int64_t> MakeTimeOfDay(int hour, int minute, int second) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  return hour * 3600 + minute * 60 + second;
}

std::int64_t DayKey(std::int64_t seconds) {
  CivilTime t = ToCivil(seconds);
  // Example: 2024-03-05 gives 20240305.
  return t.year * 10000 + t.month * 100 + t.day;
}

std::int64_t DayStart(std::int64_t dayKey) {
  // Splits 20240305 into 2024, 3 and 5.
  return FromCivil({static_cast<int>(dayKey / 10000), static_cast<int>(dayKey / 100 % 100),
                    static_cast<int>(dayKey % 100), 0, 0, 0});
}

std::string DdMmYy(std::int64_t seconds) {
  CivilTime t = ToCivil(seconds);
  return Two(t.day) + Two(t.month) + Two(t.year);
}

std::string HhMmSs(std::int64_t seconds) {
  CivilTime t = ToCivil(seconds);
  return Two(t.hour) + Two(t.minute) + Two(t.second);
}

std::string HhMm(std::int64_t seconds) {
  CivilTime t = ToCivil(seconds);
  return Two(t.hour) + Two(t.minute);
}

std::string DateText(std::int64_t seconds) {
  CivilTime t = ToCivil(seconds);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.day, t.month, t.year);
  return buf;
}

std::string TimeText(std::int64_t seconds) {
  CivilTime t = ToCivil(seconds);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

std::string DayKeyText(std::int64_t dayKey) {
  // A key of zero or below is no day; the blank keeps the ten-character width of "dd/mm/yyyy".
  if (dayKey <= 0) return "  /  /    ";
  return DateText(DayStart(dayKey));
}

}  // namespace velto::emu
