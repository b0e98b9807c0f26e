// The capture library on Windows: a DLL loaded from the program's folder.
#include <windows.h>

#include <string>

#include "capture_library.h"

namespace capturetest {
namespace {

// The folder of the running program.
std::string OwnFolder() {
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return ".";
  const std::string file(path, n);
  const std::size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

}  // namespace

std::string SharedLibraryFileName(std::string_view moduleName) {
  return std::string(moduleName);
}

void* LoadFromOwnFolder(std::string_view moduleName) {
  const std::string path = OwnFolder() + "\\" + SharedLibraryFileName(moduleName);
  return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
}

void* LookUp(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void Unload(void* module) {
  FreeLibrary(static_cast<HMODULE>(module));
}

}  // namespace capturetest
