// What the console's capture code needs of the operating system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>

namespace talpex {

// The local calendar time now.
std::tm LocalTimeNow();

// Opens the file for writing bytes, replacing one of the same name; null on
// failure, with errno set.
std::FILE* OpenForWriting(const std::filesystem::path& path);

// A capture file held open for writing. While a capture holds its file, no
// other capture moves, replaces or writes it (the system's lock on it).
// Failures come back as errno values (EBUSY: another capture holds it).
using HeldFile = std::intptr_t;
inline constexpr HeldFile kNoHeldFile = -1;

// Creates a new file at `path`, already held when it appears under that
// name; kNoHeldFile and EEXIST when something is there.
HeldFile CreateHeld(const std::filesystem::path& path, int& error);

// Opens `path` (a regular file there, or a new one), holds it and empties
// it; EBUSY when another capture holds it.
HeldFile ReplaceHeld(const std::filesystem::path& path, int& error);

// Opens whatever is at `path` for writing as it is (a device, say), emptying
// a file; not held.
HeldFile OpenUnheld(const std::filesystem::path& path, int& error);

// Whether the regular file at `path` is held by a capture now.
bool IsHeld(const std::filesystem::path& path);

// Moves the regular file `from` to `to`, which must not exist (it is never
// replaced), unless a capture holds `from`: 0, EBUSY, or the system's error.
int MoveUnlessHeld(const std::filesystem::path& from, const std::filesystem::path& to);

// Writes all of `bytes`: 0, or the system's error; `written` says how many
// went in before it (the caller cuts the file back).
int WriteBytes(HeldFile file, std::string_view bytes, std::size_t& written);

// Cuts the file back to `size` bytes; false when the system refuses.
bool CutBack(HeldFile file, std::uint64_t size);

// 0 while the file is still under `path`; else the system's error that says
// why not (ENOENT: it was removed, or its folder was, or it was moved away).
int StillAt(HeldFile file, const std::filesystem::path& path);

// Closes the file (letting it go); false when closing failed.
bool CloseHeld(HeldFile file);

// Writing past the process's file-size limit fails as a write error (EFBIG)
// instead of ending the program with a signal.
void FailWritesPastSizeLimit();

// Bytes written to an open stream go out as they are (on Windows, no CR is
// put before each LF).
void WriteBytesAsTheyAre(std::FILE* stream);

}  // namespace talpex
