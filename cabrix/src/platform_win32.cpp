// The library's operating-system layer on Windows: COM ports through the
// communications calls, the tick count, thread priorities, the log's files
// and folders, and notifications sent to a window.
#include <windows.h>

#include <atomic>
#include <cstdio>

#include "cabrix.h"
#include "network_device.h"
#include "open_failure.h"
#include "platform.h"
#include "port_url.h"
#include "settings.h"

namespace cabrix {

namespace {

// Windows that have no modem lines to give (a COM port that the system
// maps onto a pseudo-terminal) refuse the modem calls with this error.
constexpr DWORD kNoModemLines = ERROR_NOT_SUPPORTED;

// The system's text for an error code, in the system's language (UTF-8).
std::string SystemMessage(DWORD error) {
  wchar_t* wide = nullptr;
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
  std::string text;
  if (n > 0) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(n), text.data(), size, nullptr, nullptr);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
      text.pop_back();
  }
  LocalFree(wide);
  return text.empty() ? "erro " + std::to_string(error) : text;
}

class CommDevice final : public SerialDevice {
 public:
  CommDevice(HANDLE handle, const COMMTIMEOUTS& saved, HANDLE wake)
      : handle_(handle), saved_(saved), wake_(wake) {}
  ~CommDevice() override { Close(); }

  bool Apply(const LineSettings& line) override {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle_, &dcb)) return false;
    dcb.BaudRate = line.baud;
    dcb.ByteSize = static_cast<BYTE>(line.byteSize);
    dcb.Parity = static_cast<BYTE>(line.parity);
    dcb.StopBits = static_cast<BYTE>(line.stopBits);
    dcb.fBinary = TRUE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    // A quarter of the 3072-byte input queue is above 512: 128.
    dcb.XonLim = 128;
    dcb.XoffLim = 128;
    return SetCommState(handle_, &dcb) != FALSE;
  }

  bool Escape(DWORD function) {
    if (noModemLines_) return true;
    if (EscapeCommFunction(handle_, function)) return true;
    if (GetLastError() == kNoModemLines) {
      noModemLines_ = true;
      return true;
    }
    return false;
  }
  bool SetDtr(bool on) override { return Escape(on ? SETDTR : CLRDTR); }
  bool SetRts(bool on) override { return Escape(on ? SETRTS : CLRRTS); }

  int ModemStatus() override {
    if (noModemLines_) return kCtsOn | kDsrOn;
    DWORD status = 0;
    if (!GetCommModemStatus(handle_, &status)) {
      if (GetLastError() == kNoModemLines) {
        noModemLines_ = true;
        return kCtsOn | kDsrOn;
      }
      return -1;
    }
    return static_cast<int>(status & (MS_CTS_ON | MS_DSR_ON));
  }

  int InputQueue() override {
    COMSTAT stat{};
    return Status(&stat) ? static_cast<int>(stat.cbInQue) : -1;
  }
  int OutputQueue() override {
    COMSTAT stat{};
    return Status(&stat) ? static_cast<int>(stat.cbOutQue) : -1;
  }

  int Read(std::uint8_t* buffer, int max) override {
    // The read time-outs make ReadFile return at once with what is there.
    DWORD n = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(max), &n, nullptr)) return -1;
    return static_cast<int>(n);
  }
  int Write(const std::uint8_t* bytes, int count) override {
    DWORD n = 0;
    if (!WriteFile(handle_, bytes, static_cast<DWORD>(count), &n, nullptr)) return -1;
    return static_cast<int>(n);
  }

  unsigned TakeLineErrors() override {
    COMSTAT stat{};
    Status(&stat);
    return errors_.exchange(0);
  }

  bool WaitInput(int timeoutMs) override {
    // Synchronous ports have no waitable input: look at the input queue
    // every few milliseconds, and at the wake-up event in between.
    const DWORD start = GetTickCount();
    for (;;) {
      const int queued = InputQueue();
      // A failing port counts as input, so that the reader finds the failure.
      if (queued != 0) return true;
      const DWORD elapsed = GetTickCount() - start;
      if (timeoutMs <= 0 || elapsed >= static_cast<DWORD>(timeoutMs)) return false;
      const DWORD left = static_cast<DWORD>(timeoutMs) - elapsed;
      if (WaitForSingleObject(wake_, left < kPollMs ? left : kPollMs) == WAIT_OBJECT_0) {
        return InputQueue() != 0;
      }
    }
  }
  void Wake() override { SetEvent(wake_); }

  bool Close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    SetCommTimeouts(handle_, &saved_);
    const bool ok = CloseHandle(handle_) != FALSE;
    CloseHandle(wake_);
    handle_ = INVALID_HANDLE_VALUE;
    wake_ = nullptr;
    return ok;
  }

 private:
  static constexpr DWORD kPollMs = 5;

  // Reads the queues and the line errors; ClearCommError clears the errors,
  // so every caller keeps them for TakeLineErrors.
  bool Status(COMSTAT* stat) {
    DWORD errors = 0;
    if (!ClearCommError(handle_, &errors, stat)) return false;
    if (errors != 0) errors_.fetch_or(static_cast<unsigned>(errors));
    return true;
  }

  HANDLE handle_;
  COMMTIMEOUTS saved_;
  HANDLE wake_;
  std::atomic<unsigned> errors_{0};
  bool noModemLines_ = false;
};

}  // namespace

std::string DevicePath(int index) {
  // A COM port may be served over the network: CABRIX_COM<n> holds its URL.
  const std::string name = "CABRIX_COM" + std::to_string(index + 1);
  char url[512] = {};
  const DWORD n = GetEnvironmentVariableA(name.c_str(), url, sizeof url);
  if (n > 0 && n < sizeof url && IsPortUrl(url)) return url;
  return "\\\\.\\COM" + std::to_string(index + 1);
}

std::unique_ptr<SerialDevice> OpenSystemDevice(int index, std::string* failure) {
  const std::string path = DevicePath(index);
  if (IsPortUrl(path)) return OpenUrlDevice(path, failure);
  // Not shared: a port that another program holds fails to open.
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_NO_BUFFERING, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *failure = OpenFailureText(path, SystemMessage(GetLastError()));
    return nullptr;
  }
  // The time-outs found are put back at the close. The line settings come
  // next, from the port driver (SerialDevice::Apply).
  COMMTIMEOUTS saved{};
  bool ok = GetCommTimeouts(h, &saved) != FALSE;
  SetupComm(h, 3072, 3072);  // queue sizes are a wish: the result does not matter
  ok = ok && EscapeCommFunction(h, RESETDEV);
  DWORD errors = 0;
  ClearCommError(h, &errors, nullptr);  // drops what was pending
  ok = ok && SetCommMask(h, EV_RXCHAR | EV_BREAK);
  // A read returns at once with what has arrived.
  COMMTIMEOUTS immediate{MAXDWORD, 0, 0, 0, 0};
  ok = ok && SetCommTimeouts(h, &immediate);
  HANDLE wake = ok ? CreateEventA(nullptr, FALSE, FALSE, nullptr) : nullptr;
  if (wake == nullptr) {
    *failure = OpenFailureText(path, SystemMessage(GetLastError()));
    CloseHandle(h);
    return nullptr;
  }
  return std::make_unique<CommDevice>(h, saved, wake);
}

std::uint32_t TickMs() {
  return GetTickCount();
}

void SleepMs(unsigned ms) {
  Sleep(ms);
}

std::string DriveRoot() {
  return "c:";
}

const char kFolderSeparator[] = "\\";

FileHandle OpenFileForAppend(const std::string& name) {
  HANDLE h =
      CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kNoFile;
  SetFilePointer(h, 0, nullptr, FILE_END);
  return reinterpret_cast<FileHandle>(h);
}

FileHandle CreateEmptyFile(const std::string& name) {
  DeleteFileA(name.c_str());
  HANDLE h = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  return h == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(h);
}

std::int64_t FileSize(FileHandle file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(reinterpret_cast<HANDLE>(file), &size)) return -1;
  return size.QuadPart;
}

long ReadFileHead(FileHandle file, char* buffer, std::size_t size) {
  OVERLAPPED at{};  // offset 0; the file position stays where it was
  DWORD n = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer, static_cast<DWORD>(size), &n, &at)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  SetFilePointer(reinterpret_cast<HANDLE>(file), 0, nullptr, FILE_END);
  return static_cast<long>(n);
}

bool WriteToFile(FileHandle file, const void* data, std::size_t size) {
  DWORD n = 0;
  return WriteFile(reinterpret_cast<HANDLE>(file), data, static_cast<DWORD>(size), &n, nullptr) &&
         n == size;
}

bool CloseFile(FileHandle file) {
  return CloseHandle(reinterpret_cast<HANDLE>(file)) != FALSE;
}

void MakeFolder(const std::string& path) {
  CreateDirectoryA(path.c_str(), nullptr);
}

std::tm LocalTime(std::time_t moment) {
  std::tm tm{};
  localtime_s(&tm, &moment);
  return tm;
}

bool SetThreadPriorityLevel(long threadId, int level) {
  int priority = THREAD_PRIORITY_NORMAL;
  switch (level) {
    case -2:
      priority = THREAD_PRIORITY_LOWEST;
      break;
    case -1:
      priority = THREAD_PRIORITY_BELOW_NORMAL;
      break;
    case 1:
      priority = THREAD_PRIORITY_ABOVE_NORMAL;
      break;
    case 2:
      priority = THREAD_PRIORITY_HIGHEST;
      break;
    default:
      break;
  }
  HANDLE thread = OpenThread(THREAD_SET_INFORMATION, FALSE, static_cast<DWORD>(threadId));
  if (thread == nullptr) return false;
  const bool ok = SetThreadPriority(thread, priority) != FALSE;
  CloseHandle(thread);
  return ok;
}

long CurrentThreadId() {
  return static_cast<long>(GetCurrentThreadId());
}

int NotifyMessage() {
  // Registered the first time it is asked for, which is when the library is
  // attached to the process.
  static const int number = static_cast<int>(RegisterWindowMessageA("VELTO-SERIAL"));
  return number;
}

bool PostRecord(int fd, const void* record, std::size_t size) {
  if (size != sizeof(CabrixNotification)) return false;
  const auto* n = static_cast<const CabrixNotification*>(record);
  HWND window = reinterpret_cast<HWND>(static_cast<std::intptr_t>(fd));
  return SendNotifyMessageA(window, static_cast<UINT>(n->message), static_cast<WPARAM>(n->wparam),
                            static_cast<LPARAM>(n->lparam)) != FALSE;
}

}  // namespace cabrix
