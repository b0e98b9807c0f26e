// The diagnostic log (one file per port and weekday under the drive's
// TEMP\ECF-MFD folder) and the error dialog.
#pragma once

#include <atomic>
#include <cstddef>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "binary_lock.h"

namespace cabrix {

struct Link;

struct LogState {
  BinaryLock lock;  // LogLock: exists while the link is open
  // The log file whose failure was last shown; guarded by the lock.
  std::string failingFile;
  std::atomic<bool> dialogShowing{false};
  // The clock the log reads its date and time from; tests set one.
  std::mutex clockMutex;
  std::function<std::time_t()> clock;
};

enum LogKind {
  kNotice = 0,
  kFrameSent = 1,      // P C  --->  ECF
  kFrameReceived = 2,  // ECF  --->  P C
  kAckSent = 3,
  kAckReceived = 4,
};

// Writes one entry. 0 written or nothing to do; -1 a file error was reported.
int WriteLog(Link& link, int kind, const void* text, std::size_t length);
// A notice: WriteLog with kind 0 and the message's length.
int LogNotice(Link& link, std::string_view message);

// Shows the error dialog. Its result; 0 when dialogs are off; 1 at once when
// a dialog of this library is already showing.
int ShowError(Link& link, std::string_view message);
bool DialogShowing(Link& link);

// The log folder and a file's name for a port on a date.
std::string LogFolder();
std::string LogFileName(int port, const std::tm& localDate);

// Tests set the clock the log reads its date and time from.
void SetLogClockForTests(Link& link, std::function<std::time_t()> clock);

}  // namespace cabrix
