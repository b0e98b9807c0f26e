// cabrix.dll as a Windows host drives it: loaded from this program's folder,
// its calls looked up by their exported names, COM1 opened against a printer
// on the other end of the line, notifications received by a real window, the
// error dialog shown from the library's own template and answered as a user
// would, the log read back from c:\TEMP\ECF-MFD.
//
// Runs under Wine (windows/wine-run.sh maps COM1 onto the printer's
// pseudo-terminal) or on Windows with a printer on COM1. Prints one line per
// check; the exit code is the number of failed checks.
//
//   cabrix_wine_test.exe              the whole run (a printer at 9600)
//   cabrix_wine_test.exe discovery    finds a printer at 38400 from 9600
//   cabrix_wine_test.exe leave-open   opens COM1 and ends without closing it
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cabrix.h"
#include "cabrix_dialog.h"
#include "child_program.h"
#include "export_name.h"
#include "wine_checks.h"

namespace {

using wine_test::OwnFolder;

// ---- The library, as a host loads it ----

struct Api {
  // Load fills these. Each pointer has the type of the header's declaration, so a call through it
  // checks its arguments as a linked call would.
  HMODULE module = nullptr;
  decltype(&ECFOpenSerial) open = nullptr;
  decltype(&ECFCloseSerial) close = nullptr;
  decltype(&ECFWriteSerial) write = nullptr;
  decltype(&ECFReadSerial) read = nullptr;
  decltype(&ECFGetMessageONSerial) messageOn = nullptr;
  decltype(&ECFSetTempoOFFSerial) tempoOff = nullptr;
  decltype(&ECFSetPrioritySerial) priority = nullptr;
  decltype(&ECFSetTimeConexaoSerial) timeConexao = nullptr;
  decltype(&ECFSetSinaisSerial) sinais = nullptr;
  decltype(&ECFSetTempoAckSerial) tempoAck = nullptr;
  decltype(&ECFGetBaudRateSerial) baudRate = nullptr;
  decltype(&CabrixSetDialogHandler) setDialogs = nullptr;
};

template <class F>
bool Bind(HMODULE m, F& f, const char* name) {
  // GetProcAddress returns a generic procedure pointer; passing it through void* converts it to
  // the exact function pointer type.
  f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
  Check(f != nullptr, std::string("export ") + name);
  return f != nullptr;
}

bool Load(Api& a) {
  const std::string path = OwnFolder() + "\\cabrix.dll";
  a.module = LoadLibraryA(path.c_str());
  Check(a.module != nullptr, "cabrix.dll loads from the program's folder");
  if (a.module == nullptr) return false;
  bool all = true;
  // The results are combined with &= rather than &&, so every lookup is still tried and each
  // absent export gets its own failed check.
  all &= Bind(a.module, a.open, CABRIX_EXPORT_NAME(ECFOpenSerial, 24));
  all &= Bind(a.module, a.close, CABRIX_EXPORT_NAME(ECFCloseSerial, 0));
  all &= Bind(a.module, a.write, CABRIX_EXPORT_NAME(ECFWriteSerial, 12));
  all &= Bind(a.module, a.read, CABRIX_EXPORT_NAME(ECFReadSerial, 12));
  all &= Bind(a.module, a.messageOn, CABRIX_EXPORT_NAME(ECFGetMessageONSerial, 8));
  all &= Bind(a.module, a.tempoOff, CABRIX_EXPORT_NAME(ECFSetTempoOFFSerial, 8));
  all &= Bind(a.module, a.priority, CABRIX_EXPORT_NAME(ECFSetPrioritySerial, 8));
  all &= Bind(a.module, a.timeConexao, CABRIX_EXPORT_NAME(ECFSetTimeConexaoSerial, 12));
  all &= Bind(a.module, a.sinais, CABRIX_EXPORT_NAME(ECFSetSinaisSerial, 12));
  all &= Bind(a.module, a.tempoAck, CABRIX_EXPORT_NAME(ECFSetTempoAckSerial, 8));
  all &= Bind(a.module, a.baudRate, CABRIX_EXPORT_NAME(ECFGetBaudRateSerial, 0));
  all &= Bind(a.module, a.setDialogs, CABRIX_EXPORT_NAME(CabrixSetDialogHandler, 4));
  return all;
}

// ---- Notifications: a real window that records what it is sent ----

struct Notification {
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

// This stays 0 until NotificationMessageIsRegistered sets it, so RecorderProc records nothing
// before then.
UINT g_notifyMessage = 0;
std::vector<Notification> g_notifications;

LRESULT CALLBACK RecorderProc(HWND w, UINT message, WPARAM wparam, LPARAM lparam) {
  // Only the registered message is recorded; every other message goes to the default window
  // procedure.
  if (message == g_notifyMessage && g_notifyMessage != 0) {
    g_notifications.push_back({message, wparam, lparam});
    return 0;
  }
  return DefWindowProcA(w, message, wparam, lparam);
}

HWND MakeRecorder() {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecorderProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "CabrixWineTestRecorder";
  RegisterClassA(&wc);
  // HWND_MESSAGE creates a message-only window, which receives messages but is never shown.
  return CreateWindowExA(0, wc.lpszClassName, "recorder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         wc.hInstance, nullptr);
}

// Handles this thread's messages until `done` holds or `ms` have passed.
bool PumpUntil(const std::function<bool()>& done, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!done()) {
    // The tick subtraction is unsigned, so elapsed stays right even when GetTickCount wraps past
    // 32 bits.
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= ms) return false;
    // Sleeps until input arrives or the time left runs out, then empties the queue so that posted
    // notifications reach RecorderProc.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  return true;
}

int CountNotifications(WPARAM wparam) {
  int n = 0;
  // wparam tells the notifications apart: the runs below expect 1 for a printer reply and 0 when
  // no text came.
  for (const auto& x : g_notifications) n += x.wparam == wparam ? 1 : 0;
  return n;
}

// ---- Dialogs ----

std::vector<std::string> g_handled;

// This handler is given to CabrixSetDialogHandler. It keeps the dialog's text and answers 1, the
// same result the OK button gives in TheLibrarysOwnDialog.
int Recording(const char* /*caption*/, const char* text) {
  g_handled.emplace_back(text);
  return 1;
}

std::wstring Wide(const char* cp1252) {
  wchar_t out[512] = {};
  // Code page 1252 is used both ways, so texts read from windows compare byte for byte with the
  // CP1252 literals in the checks.
  MultiByteToWideChar(1252, 0, cp1252, -1, out, 512);
  return out;
}

std::string Cp1252(const wchar_t* text) {
  char out[512] = {};
  WideCharToMultiByte(1252, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

// What a user saw in the library's error dialog, read from its window.
struct SeenDialog {
  bool found = false;
  std::string message;  // control 1063
  std::string heading;
  bool smallIcon = false;
  // Set when the window's top-left corner is within one pixel of the position that centres it on
  // the screen.
  bool centred = false;
};

struct DialogAnswer {
  WPARAM button;  // IDOK or IDCANCEL
  SeenDialog seen;
};

// AnswerDialog widens this caption with Wide and uses it to find the dialog's window by its title.
constexpr const char* kDialogCaption =
    "     S e r i a l      IMPRESSOR T\xC9RMICO      M    F    D";

BOOL CALLBACK FindHeading(HWND child, LPARAM out) {
  wchar_t text[128] = {};
  GetWindowTextW(child, text, 128);
  // Every child is visited, so the heading is the last child with text that is neither the message
  // control nor the OK button.
  if (GetDlgCtrlID(child) != 1063 && GetDlgCtrlID(child) != IDOK && text[0] != 0) {
    *reinterpret_cast<std::string*>(out) = Cp1252(text);
  }
  return TRUE;
}

// Waits for the dialog on another thread, reads it, and presses a button.
DWORD WINAPI AnswerDialog(LPVOID param) {
  auto* answer = static_cast<DialogAnswer*>(param);
  const std::wstring caption = Wide(kDialogCaption);
  // Searches up to 200 times, 25 ms apart (about 5 s), and gives up with found still false.
  for (int i = 0; i < 200; ++i) {
    HWND d = FindWindowW(nullptr, caption.c_str());
    if (d != nullptr && IsWindowVisible(d)) {
      SeenDialog& s = answer->seen;
      s.found = true;
      wchar_t text[512] = {};
      GetDlgItemTextW(d, 1063, text, 512);
      s.message = Cp1252(text);
      EnumChildWindows(d, FindHeading, reinterpret_cast<LPARAM>(&s.heading));
      s.smallIcon = SendMessageW(d, WM_GETICON, ICON_SMALL, 0) != 0;
      RECT r{};
      GetWindowRect(d, &r);
      // This is the left edge a centred window would have; the one-pixel allowance covers rounding
      // when the sizes are odd.
      const int left = (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2;
      const int top = (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2;
      s.centred = std::abs(r.left - left) <= 1 && std::abs(r.top - top) <= 1;
      // The message is posted, not sent, so this thread never waits inside the dialog's loop; a
      // WM_COMMAND with IDOK or IDCANCEL closes the dialog with that button.
      PostMessageW(d, WM_COMMAND, answer->button, 0);
      return 0;
    }
    Sleep(25);
  }
  return 0;
}

// ---- The log, read back ----

std::string TodaysLogName() {
  static const char* days[] = {"-domingo", "-segunda", "-terca", "-quarta",
                               "-quinta",  "-sexta",   "-sabado"};
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // wDayOfWeek is 0 for Sunday, so a Wednesday gives c:\TEMP\ECF-MFD\COM1-quarta.log.
  return std::string("c:\\TEMP\\ECF-MFD\\COM1") + days[now.wDayOfWeek] + ".log";
}

std::string TodaysLog() {
  return wine_test::FileBytes(TodaysLogName());
}

constexpr const char* kId = "serial";
constexpr const char* kEscStatus = "\x1B.23}";

// ---- The runs ----

void ResourcesAreReal(const Api& a) {
  Check(FindResourceA(a.module, "IDD_INFO", MAKEINTRESOURCEA(5) /* RT_DIALOG */) != nullptr,
        "dialog template IDD_INFO is a resource of cabrix.dll");
  Check(FindResourceA(a.module, MAKEINTRESOURCEA(103), MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */) !=
            nullptr,
        "icon 103 is a resource of cabrix.dll");
}

void NotificationMessageIsRegistered(const Api& a, HWND recorder) {
  g_notifyMessage = RegisterWindowMessageA("VELTO-SERIAL");
  // The window handle is passed as a 32-bit integer, the width of the export's parameter.
  CheckEq(static_cast<UINT>(
              a.messageOn(static_cast<int32_t>(reinterpret_cast<INT_PTR>(recorder)), kId)),
          g_notifyMessage, "ECFGetMessageONSerial gives the message registered as VELTO-SERIAL");
}

void FramesCrossTheLine(const Api& a) {
  g_notifications.clear();
  // 0 means the write was acknowledged; a write after the close gives -1, and a count out of range
  // gives -2.
  CheckEq(a.write("*34", 3, kId), 0, "ECFWriteSerial \"*34\" is acknowledged");
  Check(PumpUntil([] { return CountNotifications(1) > 0; }, 3000),
        "the printer's reply is notified to the window with 1");
  if (!g_notifications.empty()) {
    CheckEq(static_cast<long>(g_notifications.front().lparam), 0L,
            "the notification's lparam is 0");
  }
  char reply[256] = {};
  // The count is later compared with strlen, so the reply must come back as a zero-terminated text
  // of exactly that length.
  const int n = a.read(reply, sizeof reply, kId);
  Check(n >= 3 && std::strncmp(reply, "*34", 3) == 0,
        std::string("ECFReadSerial gives the reply to \"*34\": ") + reply);
  CheckEq(static_cast<int>(std::strlen(reply)), n, "the count is the text's length");
  // A second read right away finds the reply already taken.
  CheckEq(a.read(reply, sizeof reply, kId), 0, "nothing more to read");

  CheckEq(a.write(kEscStatus, 5, kId), 0, "ECFWriteSerial of a command is acknowledged");
  int got = 0;
  // The reply may arrive after the write returns, so read is tried again while messages are
  // handled, for up to 3 s.
  PumpUntil(
      [&] {
        got = a.read(reply, sizeof reply, kId);
        return got != 0;
      },
      3000);
  Check(got > 2 && reply[0] == '.' && reply[got - 1] == '}',
        std::string("the command's reply is an envelope: ") + reply);
}

void NoTextNotification(const Api& a) {
  g_notifications.clear();
  const DWORD before = GetTickCount();
  // The setter returns a tick count one second ahead; for example, if before is 5000, the result
  // must be from 6000 to 6099.
  const auto deadline = static_cast<DWORD>(a.tempoOff(1, kId));
  Check(deadline - before >= 1000 && deadline - before < 1100,
        "ECFSetTempoOFFSerial(1) gives a tick a second ahead");
  Check(PumpUntil([] { return CountNotifications(0) > 0; }, 3000),
        "without a printer text the window is told 0");
  // Waits the full 1.5 s so that a repeated notification would arrive and be counted.
  PumpUntil([] { return false; }, 1500);
  CheckEq(CountNotifications(0), 1, "the no-text notification comes once");
}

void SettersAndDiscovery(const Api& a) {
  Check(a.priority(2, kId) != 0, "ECFSetPrioritySerial(2) sets the worker's priority");
  Check(a.priority(0, kId) != 0, "ECFSetPrioritySerial(0) puts it back to normal");
  CheckEq(a.baudRate(), 9600, "ECFGetBaudRateSerial finds the printer at 9600");
  CheckEq(a.write("*34", 3, kId), 0, "the link still carries frames after the discovery");
  char reply[256] = {};
  // The reply is read here so that it is not left waiting when the later runs read.
  PumpUntil([&] { return a.read(reply, sizeof reply, kId) != 0; }, 3000);
}

void DialogsThroughTheHandler(const Api& a) {
  g_handled.clear();
  a.setDialogs(Recording);
  // Counts 0 and 3073 lie just outside 1 to 3072, the limit that the dialog text names.
  CheckEq(a.write("x", 0, kId), -2, "ECFWriteSerial with count 0 is refused");
  CheckEq(a.write("x", 3073, kId), -2, "ECFWriteSerial with count 3073 is refused");
  CheckEq(static_cast<int>(g_handled.size()), 2, "each refusal shows its dialog");
  if (!g_handled.empty()) {
    Check(g_handled[0].find("informado: 0 limite: 3072") != std::string::npos,
          "the dialog names the count and the limit");
  }
  // The handler is removed so that later calls, such as those in TheLibrarysOwnDialog, show the
  // library's own dialog.
  a.setDialogs(nullptr);
}

void TheLibrarysOwnDialog(const Api& a) {
  // A setter with a wrong identification shows the error dialog "IDD_INFO"
  // and returns what the user pressed.
  const struct {
    WPARAM button;
    int result;
    const char* name;
  } presses[] = {{IDOK, 1, "OK"}, {IDCANCEL, 0, "Escape"}};
  for (const auto& p : presses) {
    DialogAnswer answer{p.button, {}};
    // The setter blocks this thread while its dialog is open, so a second thread has to find the
    // dialog and press the button.
    HANDLE t = CreateThread(nullptr, 0, AnswerDialog, &answer, 0, nullptr);
    // "SERIA" differs from kId, so the setter rejects it and shows its error dialog.
    const int rc = a.sinais(1, 1, "SERIA");
    // Waits at most 10 s, well over AnswerDialog's own search of about 5 s.
    WaitForSingleObject(t, 10000);
    CloseHandle(t);
    Check(answer.seen.found, std::string("the error dialog shows (") + p.name + ")");
    CheckEq(rc, p.result, std::string("the setter returns the dialog's result for ") + p.name);
    if (p.button == IDOK) {
      CheckEq(answer.seen.message,
              std::string("E R R O:  STRING INFORMADA NAO \xC9 SERIAL \r\n VERIF. FORMATO DA "
                          "CHAMADA"),
              "the message stands in control 1063");
      CheckEq(answer.seen.heading, std::string("Informa\xE7\xE3o"), "the heading");
      Check(answer.seen.smallIcon, "the dialog carries the small icon 103");
      Check(answer.seen.centred, "the dialog is centred on the screen");
    }
  }
}

// Puts today's log file back to one begun a week ago.
void LogFromLastWeek() {
  HANDLE h = CreateFileA(TodaysLogName().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  // The entry is dated in 2000, so the log reads as one begun in an earlier week.
  const char old[] = "\r\n01/01/2000 10:00:00 ==     (  aviso  )    semana passada";
  DWORD n = 0;
  // sizeof old - 1 leaves out the array's terminating zero byte.
  WriteFile(h, old, sizeof old - 1, &n, nullptr);
  CloseHandle(h);
}

void WeeklyLogRenewed() {
  const std::string log = TodaysLog();
  // rfind at position 0 only matches a notice that stands at the very start of the log.
  Check(log.rfind("Log da semana passada apagado\r\n", 0) == 0,
        "in weekly mode a log begun last week is emptied, with its notice");
  Check(log.find("semana passada\r\n") == std::string::npos, "and last week's entries are gone");
  Check(log.find("VELOCIDADE: 9600") != std::string::npos, "and the new entries follow");
}

void LogUnderTheDriveC() {
  const std::string log = TodaysLog();
  Check(!log.empty(), "the log is under c:\\TEMP\\ECF-MFD, named after COM1 and the weekday");
  Check(log.find("VELOCIDADE: 9600") != std::string::npos, "the log holds the open's speed");
  Check(log.find("TIMEOUT: assumido tempo m\xEDnimo: 2") != std::string::npos,
        "the log's texts are Windows-1252");
  Check(log.find("P C  --->  ECF:    <02>*34<03>") != std::string::npos,
        "the log holds the frame sent");
  Check(log.find("P C  --->  ECF:    <ACK>") != std::string::npos,
        "the log holds the acknowledgement sent");
  // The first LF must directly follow the first CR, so any bare LF before the first CR LF fails
  // the check.
  Check(log.find("\n") == log.find("\r\n") + 1, "lines end with CR LF, nothing added");
}

int RunAll() {
  Api a;
  // Without the library there is nothing more to check, so only the load's own failures are
  // counted.
  if (!Load(a)) return g_failures;
  ResourcesAreReal(a);

  HWND recorder = MakeRecorder();
  Check(recorder != nullptr, "a window for the notifications");

  // A read with no buffer, made before any open, gives 0.
  CheckEq(a.read(nullptr, 0, kId), 0, "ECFReadSerial before the open gives 0");
  // Time-out 1 is taken as 2; dialogs off: nothing waits for a user.
  CheckEq(a.open(1, 9600, 1, 500, 0, kId), 0, "ECFOpenSerial(COM1, 9600) opens");
  NotificationMessageIsRegistered(a, recorder);
  FramesCrossTheLine(a);
  NoTextNotification(a);
  SettersAndDiscovery(a);
  CheckEq(a.close(), 0, "ECFCloseSerial");
  // A write after the close gives -1, unlike the -2 of a refused count.
  CheckEq(a.write("*34", 3, kId), -1, "ECFWriteSerial after the close fails");
  LogUnderTheDriveC();

  // The library's own dialog, with dialogs on; the log in weekly mode.
  g_handled.clear();
  a.setDialogs(Recording);
  // Deleting the log first makes the next open start a new weekly log.
  DeleteFileA(TodaysLogName().c_str());
  CheckEq(a.open(1, 9600, 2, 1, 1, kId), 0, "ECFOpenSerial with dialogs on, weekly log");
  CheckEq(a.close(), 0, "ECFCloseSerial");
  CheckEq(static_cast<int>(g_handled.size()), 0, "a new weekly log shows no dialog");
  Check(TodaysLog().find("VELOCIDADE: 9600") != std::string::npos, "and holds the entries");
  LogFromLastWeek();
  // This open finds the log from last week, which WeeklyLogRenewed then checks; the link stays
  // open through the dialog checks.
  CheckEq(a.open(1, 9600, 2, 1, 1, kId), 0, "ECFOpenSerial with dialogs on, weekly log");
  CheckEq(static_cast<int>(g_handled.size()), 0, "the weekly log's renewal shows no dialog");
  DialogsThroughTheHandler(a);
  WeeklyLogRenewed();
  TheLibrarysOwnDialog(a);
  CheckEq(a.close(), 0, "ECFCloseSerial");

  FreeLibrary(a.module);
  DestroyWindow(recorder);
  return g_failures;
}

// This mode runs against a printer listening at 38400, while the open asks for 9600.
int Discovery() {
  Api a;
  if (!Load(a)) return g_failures;
  CheckEq(a.open(1, 9600, 2, 0, 0, kId), 0, "ECFOpenSerial(COM1, 9600) opens");
  // 9600 twice, 19200, then 38400: about four seconds.
  CheckEq(a.baudRate(), 38400, "ECFGetBaudRateSerial finds the printer at 38400");
  CheckEq(a.write("*34", 3, kId), 0, "a frame at the speed found is acknowledged");
  char reply[256] = {};
  int got = 0;
  PumpUntil(
      [&] {
        got = a.read(reply, sizeof reply, kId);
        return got != 0;
      },
      3000);
  // The frame's reply is read only after the speed search, so it was carried at the speed that was
  // found.
  Check(got >= 3 && std::strncmp(reply, "*34", 3) == 0, "and answered");
  CheckEq(a.close(), 0, "ECFCloseSerial");
  return g_failures;
}

int LeaveOpen() {
  Api a;
  if (!Load(a)) return g_failures;
  CheckEq(a.open(1, 9600, 2, 0, 0, kId), 0, "ECFOpenSerial(COM1, 9600) opens");
  CheckEq(a.write("*34", 3, kId), 0, "a frame is acknowledged");
  // The message is flushed at once because the program returns with COM1 still open, and standard
  // output would otherwise be flushed only at exit.
  std::printf("ending with the link open\n");
  std::fflush(stdout);
  return g_failures;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // Any other argument, or none, runs the whole sequence.
  const int failures = mode == "leave-open"  ? LeaveOpen()
                       : mode == "discovery" ? Discovery()
                                             : RunAll();
  std::printf("%d failed\n", failures);
  // The exit code is the number of failed checks, 0 when every check passed.
  return failures;
}
