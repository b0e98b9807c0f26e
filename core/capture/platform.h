// What the console's capture code needs of the operating system.
#pragma once

#include <cstdio>
#include <ctime>
#include <filesystem>

namespace talpex {

// The local calendar time now.
std::tm LocalTimeNow();

// Opens the file for writing bytes, replacing one of the same name; null on
// failure, with errno set.
std::FILE* OpenForWriting(const std::filesystem::path& path);

// Bytes written to an open stream go out as they are (on Windows, no CR is
// put before each LF).
void WriteBytesAsTheyAre(std::FILE* stream);

}  // namespace talpex
