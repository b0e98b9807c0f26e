/*
 * Loads the serial library from this library's own folder and binds its calls into one static
 * SerialLibrary. All eight required calls must be found; otherwise loading fails with a stderr
 * line and yields null. Three more calls are optional and stay null when absent. LoadSerialLibrary
 * keeps the result of its first attempt, so a failed load is not retried within the process.
 */
#include "serial_library.h"

#include "platform.h"
#include "velto/cp1252.h"
#include "velto/stderr_line.h"

namespace drenix {
namespace {

template <class F>
bool Bind(void* library, F& f, const char* call, int argumentBytes) {
  // SerialCallName gives the exported name for the platform; argumentBytes matters only where
  // names carry a size suffix.
  f = reinterpret_cast<F>(Symbol(library, SerialCallName(call, argumentBytes).c_str()));
  return f != nullptr;
}

const SerialLibrary* Load() {
  static SerialLibrary lib{};
  const std::string folder = OwnFolder();
  if (folder.empty()) {
    velto::StderrLine("drenix", "the folder of libdrenix.so could not be found");
    return nullptr;
  }
  const std::string path = folder + kFolderSeparator + kSerialLibraryFile;
  std::string error;
  void* library = LoadLibraryFile(path, &error);
  if (library == nullptr) {
    velto::StderrLine("drenix", "%s could not be loaded: %s", path.c_str(), error.c_str());
    return nullptr;
  }
  // && stops at the first missing call, leaving the rest unbound, but Load then returns null, so a
  // partly bound struct is never handed out.
  const bool all = Bind(library, lib.open, "ECFOpenSerial", 24) &&
                   Bind(library, lib.close, "ECFCloseSerial", 0) &&
                   Bind(library, lib.write, "ECFWriteSerial", 12) &&
                   Bind(library, lib.read, "ECFReadSerial", 12) &&
                   Bind(library, lib.setTimeConexao, "ECFSetTimeConexaoSerial", 12) &&
                   Bind(library, lib.setTempoAck, "ECFSetTempoAckSerial", 8) &&
                   Bind(library, lib.getBaudRate, "ECFGetBaudRateSerial", 0) &&
                   Bind(library, lib.getMessageOn, "ECFGetMessageONSerial", 8);
  if (!all) {
    velto::StderrLine("drenix", "%s lacks a call of the serial library", path.c_str());
    return nullptr;
  }
  Bind(library, lib.openFailureText, "CabrixOpenFailure", 8);          // may be missing
  Bind(library, lib.linkFailureText, "CabrixLinkFailure", 8);          // may be missing
  Bind(library, lib.dropEarlierFrames, "CabrixDropEarlierFrames", 0);  // may be missing
  return &lib;
}

}  // namespace

// The buffer starts zeroed, so a call that writes nothing yields an empty string. The text is
// converted from CP-1252 to UTF-8.
std::string SerialLibrary::openFailure() const {
  if (openFailureText == nullptr) return {};
  char text[512] = {};
  openFailureText(text, sizeof text);
  return velto::Cp1252ToUtf8(text);
}

std::string SerialLibrary::linkFailure() const {
  if (linkFailureText == nullptr) return {};
  char text[512] = {};
  // Unlike openFailure, the text is returned unconverted, and only when the call reports a
  // positive result.
  return linkFailureText(text, sizeof text) > 0 ? std::string(text) : std::string();
}

const SerialLibrary* LoadSerialLibrary() {
  static const SerialLibrary* lib = Load();
  return lib;
}

}  // namespace drenix
