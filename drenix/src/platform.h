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
