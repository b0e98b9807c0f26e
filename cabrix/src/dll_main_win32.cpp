// The library's start on Windows: when it is attached to a process it keeps
// its module instance for the error dialog's template and icon, and
// registers the notification's window message.
#include <windows.h>

#include "settings.h"
#include "velto/dialog_win32.h"

namespace {

// The error dialog in the library's resources (cabrix.rc).
constexpr const char* kDialogTemplate = "IDD_INFO";
constexpr int kDialogIcon = 103;
constexpr int kMessageControl = 1063;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) {
    velto::UseDialogTemplate(instance, kDialogTemplate, kDialogIcon, kMessageControl);
    cabrix::NotifyMessage();
  }
  return TRUE;
}
