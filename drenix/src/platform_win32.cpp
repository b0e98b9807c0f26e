// The capture library's operating-system layer on Windows.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <string>

#include "platform.h"

namespace drenix {

std::string OwnFolder() {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCSTR>(&OwnFolder), &self)) {
    return {};
  }
  char path[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  const std::string file(path, n);
  const std::size_t slash = file.find_last_of("\\/");
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

const char kFolderSeparator[] = "\\";
const char kSerialLibraryFile[] = "cabrix.dll";

std::string SerialCallName(const char* call, [[maybe_unused]] int argumentBytes) {
#ifdef _WIN64
  // 64-bit Windows has one calling convention and keeps the names plain.
  return call;
#else
  // The decorated standard-call name: _ECFOpenSerial@24.
  return "_" + std::string(call) + "@" + std::to_string(argumentBytes);
#endif
}

void* LoadLibraryFile(const std::string& path, std::string* error) {
  HMODULE library = LoadLibraryA(path.c_str());
  if (library == nullptr && error != nullptr) {
    *error = "system error " + std::to_string(GetLastError());
  }
  return reinterpret_cast<void*>(library);
}

void* Symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void SleepMilliseconds(int ms) {
  Sleep(static_cast<DWORD>(ms));
}

std::FILE* CreateNewFile(const std::filesystem::path& path) {
  const int fd =
      _wopen(path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* file = _fdopen(fd, "wb");
  if (file == nullptr) _close(fd);
  return file;
}

std::chrono::year_month_day LocalToday() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return std::chrono::year_month_day{std::chrono::year{now.wYear}, std::chrono::month{now.wMonth},
                                     std::chrono::day{now.wDay}};
}

}  // namespace drenix

namespace drenix {

// On Windows the serial library notifies a window, not a descriptor: the
// library does without notifications here and looks for the reply every 5 ms.
bool Notifications::Open() {
  return false;
}
int Notifications::WriteEnd() {
  return 0;
}
void Notifications::Drain() {}
bool Notifications::Wait(std::chrono::milliseconds timeout) {
  SleepMilliseconds(static_cast<int>(timeout.count() < 5 ? timeout.count() : 5));
  return false;
}
Notifications& TheNotifications() {
  static Notifications n;
  return n;
}

}  // namespace drenix
