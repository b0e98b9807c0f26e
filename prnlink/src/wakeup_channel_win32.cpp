// The command link's system calls on Windows: the serial library sends its
// notifications to a message-only window that a thread of this library
// owns; the window sets an event, which the link waits on. The channel keeps
// the event in its read end and the window in its write end (Windows
// handles fit in 32 bits).
#include <windows.h>

#include <cabrix.h>

#include "wakeup_channel.h"

namespace prnlink {
namespace {

constexpr wchar_t kWindowClass[] = L"PrnlinkWakeup";

UINT NotifyMessage() {
  static const UINT message = RegisterWindowMessageA("VELTO-SERIAL");
  return message;
}

LRESULT CALLBACK WakeupProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == NotifyMessage() && message != 0) {
    SetEvent(reinterpret_cast<HANDLE>(GetWindowLongPtrW(window, GWLP_USERDATA)));
    return 0;
  }
  if (message == WM_CLOSE) {
    DestroyWindow(window);
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

struct WindowStart {
  HANDLE event;
  HANDLE ready;
  HWND window;
};

// Makes the window and handles its messages until it is closed.
DWORD WINAPI WindowThread(LPVOID param) {
  auto* start = static_cast<WindowStart*>(param);
  HMODULE self = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&WakeupProc), &self);
  WNDCLASSW wc{};
  wc.lpfnWndProc = WakeupProc;
  wc.hInstance = self;
  wc.lpszClassName = kWindowClass;
  RegisterClassW(&wc);  // already there from an earlier open: fine
  HWND window =
      CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, self, nullptr);
  if (window != nullptr) {
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(start->event));
  }
  start->window = window;
  SetEvent(start->ready);  // `start` is not touched after this
  if (window == nullptr) return 0;
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  return 0;
}

HANDLE EventOf(int end) {
  return LongToHandle(end);
}

}  // namespace

bool WakeupChannel::open() {
  close();
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);  // auto-reset: a wait consumes it
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr || ready == nullptr) {
    if (event != nullptr) CloseHandle(event);
    if (ready != nullptr) CloseHandle(ready);
    return false;
  }
  WindowStart start{event, ready, nullptr};
  HANDLE thread = CreateThread(nullptr, 0, WindowThread, &start, 0, nullptr);
  if (thread != nullptr) {
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(thread);  // it ends by itself once its window is closed
  }
  CloseHandle(ready);
  if (start.window == nullptr) {
    CloseHandle(event);
    return false;
  }
  readEnd_ = HandleToLong(event);
  writeEnd_ = HandleToLong(start.window);
  return true;
}

void WakeupChannel::close() {
  // The window goes first: it uses the event until then.
  if (writeEnd_ != -1) SendMessageW(static_cast<HWND>(LongToHandle(writeEnd_)), WM_CLOSE, 0, 0);
  if (readEnd_ != -1) CloseHandle(EventOf(readEnd_));
  readEnd_ = writeEnd_ = -1;
}

void WakeupChannel::drain() {
  if (readEnd_ != -1) ResetEvent(EventOf(readEnd_));
}

bool WakeupChannel::wait(std::chrono::milliseconds timeout) {
  if (readEnd_ == -1) return false;
  const auto ms = timeout.count() < 0 ? 0 : timeout.count();
  return WaitForSingleObject(EventOf(readEnd_), static_cast<DWORD>(ms)) == WAIT_OBJECT_0;
}

void WakeupChannel::wake() {
  if (readEnd_ != -1) SetEvent(EventOf(readEnd_));
}

}  // namespace prnlink
