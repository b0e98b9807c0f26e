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

// The serial library's file, looked for in the folder of this library (on
// Linux its SONAME, libcabrix.so.<major>, which its run-time package has), and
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

// Where the serial library posts its notifications (its "window"): a pipe
// of this library's, one for the whole process, made on first use and kept
// open, so that the descriptor the serial library holds is always ours.
// The write end is given to the serial library; the read end is waited on.
class Notifications {
 public:
  // The write end; 0 (no notifications) when the system gives no pipe.
  int WriteEnd();
  // Discards the notifications waiting.
  void Drain();
  // Waits until one arrives or the time runs out; true when one arrived.
  bool Wait(std::chrono::milliseconds timeout);

 private:
  bool Open();
  int read_ = -1;
  int write_ = -1;
};
Notifications& TheNotifications();

// The local date now.
std::chrono::year_month_day LocalToday();

}  // namespace drenix
