// The printer's clock works in local civil time: seconds counted from
// 1970-01-01 00:00 as the wall clock reads, with no time zone. The
// printer's time is the host's local time plus an offset that ESC.35 and
// ESC.36 set.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace velto::emu {

using LocalClock = std::function<std::int64_t()>;

// The host's local wall-clock time in civil seconds.
std::int64_t HostLocalSeconds();

struct CivilTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

CivilTime ToCivil(std::int64_t seconds);
std::int64_t FromCivil(const CivilTime& t);

// A date from its day, month and year; a two-digit year is 2000 + yy.
std::optional<std::int64_t> MakeDate(int day, int month, int year);
// Seconds of the day, or nothing when not a time of day.
std::optional<std::int64_t> MakeTimeOfDay(int hour, int minute, int second);

// yyyymmdd of the day holding the instant (a day key for the stores).
std::int64_t DayKey(std::int64_t seconds);
// The instant of a day key's midnight.
std::int64_t DayStart(std::int64_t dayKey);

std::string DdMmYy(std::int64_t seconds);     // "050324"
std::string HhMmSs(std::int64_t seconds);     // "140709"
std::string HhMm(std::int64_t seconds);       // "1407"
std::string DateText(std::int64_t seconds);   // "05/03/2024"
std::string TimeText(std::int64_t seconds);   // "14:07:09"
std::string DayKeyText(std::int64_t dayKey);  // "05/03/2024"

}  // namespace velto::emu
