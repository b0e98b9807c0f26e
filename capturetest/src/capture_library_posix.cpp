#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "capture_library.h"

namespace capturetest {
namespace {

// The folder of the running program (the file itself, links resolved).
std::string OwnFolder() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return ".";
  path.resize(static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

std::string SharedLibraryFileName(std::string_view moduleName) {
  std::string stem;
  for (const char c : moduleName) {
    stem += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  constexpr std::string_view kDll = ".dll";
  if (stem.size() > kDll.size() &&
      stem.compare(stem.size() - kDll.size(), kDll.size(), kDll) == 0) {
    stem.resize(stem.size() - kDll.size());
  }
  return "lib" + stem + ".so";
}

void* LoadFromOwnFolder(std::string_view moduleName) {
  const std::string folder = OwnFolder();
  const std::string file = SharedLibraryFileName(moduleName);
  // The library's SONAME first (libdrenix.so.<major>, the name its run-time
  // package installs), then the plain name, which a build folder also has.
  std::vector<std::string> names = {file + "." CAPTURETEST_LIBRARY_VERSION, file};
  std::vector<std::string> folders = {folder};
#ifdef CAPTURETEST_INSTALLED_LIBRARY_DIR
  // Installed, the program is in bin/ and its libraries in the library
  // folder beside it; a library in the program's own folder comes first.
  folders.push_back(folder + "/" CAPTURETEST_INSTALLED_LIBRARY_DIR);
#endif
  for (const std::string& f : folders) {
    for (const std::string& name : names) {
      const std::string path = f + "/" + name;
      if (access(path.c_str(), F_OK) == 0) return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
  }
  return nullptr;
}

void* LookUp(void* module, const char* name) {
  return dlsym(module, name);
}

void Unload(void* module) {
  dlclose(module);
}

}  // namespace capturetest
