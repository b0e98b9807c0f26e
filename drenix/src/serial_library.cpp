#include "serial_library.h"

#include <cstdio>

#include "platform.h"

namespace drenix {
namespace {

template <class F>
bool Bind(void* library, F& f, const char* name) {
  f = reinterpret_cast<F>(Symbol(library, name));
  return f != nullptr;
}

const SerialLibrary* Load() {
  static SerialLibrary lib{};
  const std::string folder = OwnFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "drenix: the folder of libdrenix.so could not be found\n");
    return nullptr;
  }
  const std::string path = folder + "/" + kSerialLibraryFile;
  std::string error;
  void* library = LoadLibraryFile(path, &error);
  if (library == nullptr) {
    std::fprintf(stderr, "drenix: %s could not be loaded: %s\n", path.c_str(), error.c_str());
    return nullptr;
  }
  const bool all =
      Bind(library, lib.open, "ECFOpenSerial") && Bind(library, lib.close, "ECFCloseSerial") &&
      Bind(library, lib.write, "ECFWriteSerial") && Bind(library, lib.read, "ECFReadSerial") &&
      Bind(library, lib.setTimeConexao, "ECFSetTimeConexaoSerial") &&
      Bind(library, lib.setTempoAck, "ECFSetTempoAckSerial") &&
      Bind(library, lib.getBaudRate, "ECFGetBaudRateSerial") &&
      Bind(library, lib.getMessageOn, "ECFGetMessageONSerial");
  if (!all) {
    std::fprintf(stderr, "drenix: %s lacks a call of the serial library\n", path.c_str());
    return nullptr;
  }
  return &lib;
}

}  // namespace

const SerialLibrary* LoadSerialLibrary() {
  static const SerialLibrary* lib = Load();
  return lib;
}

}  // namespace drenix
