/*
 * Loads the serial library from the folder that holds this shared object, and binds its calls into
 * one SerialLibrary kept for the whole process. LoadSerialLibrary's function-local static runs
 * Load only once, so every caller gets the same pointer, or the same null after one message on
 * standard error.
 */
#include <dlfcn.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include "serial_library.h"

namespace drenix {
namespace {

template <class F>
bool Bind(void* handle, F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(handle, name));
  return f != nullptr;
}

const SerialLibrary* Load() {
  // Value-initialised, so the three calls this loader never binds (open failure, link failure,
  // dropping earlier frames) stay null, as the header allows.
  static SerialLibrary lib{};
  const std::string folder = OwnFolder();
  if (folder.empty()) {
    std::fprintf(stderr, "drenix: the folder of libdrenix.so could not be found\n");
    return nullptr;
  }
  const std::string path = folder + "/" + kSerialLibraryFile;
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr) {
    std::fprintf(stderr, "drenix: %s could not be loaded: %s\n", path.c_str(), dlerror());
    return nullptr;
  }
  // The && chain stops at the first missing name; the calls bound before it stay set in lib even
  // though null is returned.
  const bool all =
      Bind(handle, lib.open, "ECFOpenSerial") && Bind(handle, lib.close, "ECFCloseSerial") &&
      Bind(handle, lib.write, "ECFWriteSerial") && Bind(handle, lib.read, "ECFReadSerial") &&
      Bind(handle, lib.setTimeConexao, "ECFSetTimeConexaoSerial") &&
      Bind(handle, lib.setTempoAck, "ECFSetTempoAckSerial") &&
      Bind(handle, lib.getBaudRate, "ECFGetBaudRateSerial");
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

// dladdr on this function's own address names the shared object it lives in; for example
// "/opt/x/libdrenix.so" gives "/opt/x", and a name with no slash gives ".".
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  std::string file = info.dli_fname;
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

// For example, 1500 ms becomes {1 s, 500000000 ns}; nanosleep writes what remains back into ts, so
// a signal only resumes the wait.
void SleepMilliseconds(int ms) {
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

}  // namespace drenix
