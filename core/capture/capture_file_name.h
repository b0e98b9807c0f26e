// The name of the day's capture file.
#pragma once

#include <string>

namespace talpex {

// The template "%02d%0d2%04d.VLT" as the capture names its files: widths
// pad with spaces, never with zeros. The day right-aligned in two characters
// (a space before days 1 to 9), the month with no fill, the digit 2, the year
// in four characters, ".VLT": 5 March 2006 gives " 5322006.VLT".
std::string CaptureFileName(int day, int month, int year);

// The name for today's local date.
std::string TodayCaptureFileName();

// The name an earlier capture of the day keeps when a new run takes the
// day's name: its number (1, 2, ...) before the extension, so that
// "131222026.VLT" becomes "131222026-1.VLT".
std::string KeptCaptureFileName(const std::string& dayName, int number);

}  // namespace talpex
