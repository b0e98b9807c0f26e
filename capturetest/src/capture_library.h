// The capture library, loaded at run time from the program's own folder.
#pragma once

#include <string>
#include <string_view>

// The capture library's calls use the standard call convention of 32-bit
// Windows (the callee removes the arguments).
#if defined(_WIN32)
#define CAPTURE_LIBRARY_CALL __stdcall
#else
#define CAPTURE_LIBRARY_CALL
#endif

namespace capturetest {

// The file a Windows module name stands for here: "DRENIX.DLL" is
// "libdrenix.so" (lower case, "lib" before, ".so" for ".dll"); on Windows
// the name itself.
std::string SharedLibraryFileName(std::string_view moduleName);

// Loads the module from the folder of the running program (installed on
// Linux, where no such file is there: from the library folder of the
// installed tree); on Linux under its SONAME (libdrenix.so.<major>) or its
// plain name, in that order. Null when it cannot be loaded.
void* LoadFromOwnFolder(std::string_view moduleName);

// The address of a function of a loaded module; null when it has none.
void* LookUp(void* module, const char* name);

void Unload(void* module);

}  // namespace capturetest
