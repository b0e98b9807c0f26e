// What the capture library needs of the operating system.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace drenix {

// The folder of the file this library was loaded from; empty when unknown.
std::string OwnFolder();
// The separator of folders in a path.
extern const char kFolderSeparator[];

// The serial library's file, looked for in the folder of this library, and
// the name a call of it is exported under (`argumentBytes`, the size of its
// arguments, is part of the decorated names of 32-bit Windows).
extern const char kSerialLibraryFile[];
std::string SerialCallName(const char* call, int argumentBytes);

// Loads a shared library for the rest of the process; null (with the reason
// in *error) when it cannot. Symbol gives the address of one of its calls,
// null when it has none.
void* LoadLibraryFile(const std::string& path, std::string* error);
void* Symbol(void* library, const char* name);

void SleepMilliseconds(int ms);

// Creates the file for writing bytes, only when it does not exist yet; null
// on failure, with errno EEXIST when it exists.
std::FILE* CreateNewFile(const std::filesystem::path& path);

// The local date now.
std::chrono::year_month_day LocalToday();

}  // namespace drenix
