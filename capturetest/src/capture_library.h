// The capture library, loaded at run time from the program's own folder.
#pragma once

#include <string>
#include <string_view>

namespace capturetest {

// The file a Windows module name stands for here: "DRENIX.DLL" is
// "libdrenix.so" (lower case, "lib" before, ".so" for ".dll").
std::string SharedLibraryFileName(std::string_view moduleName);

// Loads the module from the folder of the running program; null when it
// cannot be loaded.
void* LoadFromOwnFolder(std::string_view moduleName);

// The address of a function of a loaded module; null when it has none.
void* LookUp(void* module, const char* name);

void Unload(void* module);

}  // namespace capturetest
