// The serial library libcabrix.so.<major>, loaded at run time from the
// folder this library was loaded from.
#pragma once

#include <cstdint>
#include <string>

namespace drenix {

// The serial library's calls use the standard call convention of 32-bit
// Windows there.
#if defined(_WIN32)
#define DRENIX_SERIAL_CALL __stdcall
#else
#define DRENIX_SERIAL_CALL
#endif

// The serial library's calls that this library uses.
struct SerialLibrary {
  int32_t(DRENIX_SERIAL_CALL* open)(int32_t port, int32_t baud, int32_t timeout, int32_t logMode,
                                    int32_t dialogs, const char* id);
  int32_t(DRENIX_SERIAL_CALL* close)();
  int32_t(DRENIX_SERIAL_CALL* write)(const char* text, int32_t count, const char* id);
  int32_t(DRENIX_SERIAL_CALL* read)(char* buffer, int32_t size, const char* id);
  int32_t(DRENIX_SERIAL_CALL* setTimeConexao)(int32_t seconds, int32_t attempts, const char* id);
  int32_t(DRENIX_SERIAL_CALL* setTempoAck)(int32_t seconds, const char* id);
  int32_t(DRENIX_SERIAL_CALL* getBaudRate)();
  int32_t(DRENIX_SERIAL_CALL* getMessageOn)(int32_t window, const char* id);
  // Why the last open failed (device and the system's reason); null in a
  // serial library that does not say.
  int32_t(DRENIX_SERIAL_CALL* openFailureText)(char* buffer, int32_t size);
  // Why the link failed last (a line lost for good, a transmission stopped
  // by a modem line); null in a serial library that does not say.
  int32_t(DRENIX_SERIAL_CALL* linkFailureText)(char* buffer, int32_t size);
  // Drops the frames that came before the printer acknowledged the last
  // write; null in a serial library that does not tell them apart.
  int32_t(DRENIX_SERIAL_CALL* dropEarlierFrames)();

  // That text as UTF-8; empty when there is none.
  std::string openFailure() const;
  // The link's failure as the serial library gives it (Windows-1252); empty
  // when there is none.
  std::string linkFailure() const;
};

// Loads the serial library once for the whole process and returns its calls;
// null when it cannot be loaded or lacks one of them (the reason is then
// written to standard error, once). Never unloaded.
const SerialLibrary* LoadSerialLibrary();

}  // namespace drenix
