// The library's start and end on Windows: when it is attached to a process
// it keeps its module instance for the error dialog's template and icon, and
// registers the notification's window message; when the process ends, it
// forgets the worker thread the system has ended.
#include <windows.h>

#include "settings.h"
#include "the_link.h"
#include "velto/dialog_win32.h"
#include "worker.h"

namespace {

// The error dialog in the library's resources (cabrix.rc).
constexpr const char* kDialogTemplate = "IDD_INFO";
constexpr int kDialogIcon = 103;
constexpr int kMessageControl = 1063;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    velto::UseDialogTemplate(instance, kDialogTemplate, kDialogIcon, kMessageControl);
    cabrix::NotifyMessage();
  } else if (reason == DLL_PROCESS_DETACH && reserved != nullptr) {
    // The process ends with the link open: its worker thread is gone already.
    cabrix::ForgetEndedWorker(cabrix::TheLink());
  }
  return TRUE;
}
