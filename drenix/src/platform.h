// What the capture library needs of the operating system.
#pragma once

#include <chrono>
#include <string>

namespace drenix {

// The folder of the file this library was loaded from; empty when unknown.
std::string OwnFolder();

// Loads a shared library for the rest of the process; null (with the reason
// in *error) when it cannot. Symbol gives the address of one of its calls,
// null when it has none.
void* LoadLibraryFile(const std::string& path, std::string* error);
void* Symbol(void* library, const char* name);

void SleepMilliseconds(int ms);

// The local date now.
std::chrono::year_month_day LocalToday();

}  // namespace drenix
