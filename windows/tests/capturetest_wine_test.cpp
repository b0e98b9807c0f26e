// capturetest.exe as a user runs it on Windows: started in a folder of its
// own, its message boxes read and answered as a user would, its result and
// the files it leaves looked at.
//
//   capturetest_wine_test.exe whole [FOLDER]
//                                       the whole sequence against the
//                                       printer on COM1 (beside drenix.dll
//                                       and cabrix.dll; in FOLDER when
//                                       named, else beside this program): no
//                                       message box, and the capture files
//                                       are there
//   capturetest_wine_test.exe refused   a printer with empty memories: the
//                                       capture's box, and the program ends
//   capturetest_wine_test.exe alone     capturetest.exe copied alone into a
//                                       folder: only the "NAO ENCONTRADAS" box
//
// Prints one line per check; the exit code is the number of failed checks.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "child_program.h"
#include "export_name.h"
#include "wine_checks.h"

namespace {

using wine_test::FileBytes;
using wine_test::OwnFolder;
using wine_test::Pad;

std::string Cp1252(const wchar_t* text) {
  char out[1024] = {};
  WideCharToMultiByte(1252, 0, text, -1, out, sizeof out, nullptr, nullptr);
  return out;
}

// One message box as the user saw it.
struct Box {
  HWND window;
  std::string caption;
  std::string text;
  bool icon;
};

struct Search {
  DWORD process;
  std::vector<Box>* boxes;
};

BOOL CALLBACK ReadStatic(HWND child, LPARAM out) {
  auto* box = reinterpret_cast<Box*>(out);
  wchar_t cls[32] = {};
  GetClassNameW(child, cls, 32);
  if (lstrcmpiW(cls, L"Static") != 0) return TRUE;
  if ((GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    // Which icon it is cannot be read from another process under Wine; the
    // dialog layer's own test tells them apart.
    box->icon = SendMessageW(child, STM_GETICON, 0, 0) != 0;
    return TRUE;
  }
  wchar_t text[1024] = {};
  GetWindowTextW(child, text, 1024);
  if (text[0] != 0) box->text = Cp1252(text);
  return TRUE;
}

BOOL CALLBACK FindBoxes(HWND w, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner != search->process || !IsWindowVisible(w)) return TRUE;
  for (const Box& seen : *search->boxes) {
    if (seen.window == w) return TRUE;
  }
  wchar_t caption[256] = {};
  GetWindowTextW(w, caption, 256);
  Box box{w, Cp1252(caption), {}, false};
  EnumChildWindows(w, ReadStatic, reinterpret_cast<LPARAM>(&box));
  search->boxes->push_back(box);
  std::printf("     box \"%s\": \"%s\"\n", box.caption.c_str(), box.text.c_str());
  PostMessageW(w, WM_COMMAND, IDOK, 0);  // the user presses OK
  return TRUE;
}

struct Outcome {
  bool ended = false;
  DWORD exitCode = 0;
  std::vector<Box> boxes;
  DWORD afterLastBoxMs = 0;  // from the last box answered to the program's end
};

// Runs the program in `folder`, answering its message boxes, for at most
// `limitMs`.
Outcome Run(const std::string& program, const std::string& folder, DWORD limitMs) {
  Outcome out;
  const wine_test::ChildProgram child(program, "", folder);
  if (!child.Started()) return out;
  const DWORD start = GetTickCount();
  Search search{child.Id(), &out.boxes};
  DWORD answered = 0;
  while (GetTickCount() - start < limitMs) {
    if (child.Wait(50)) {
      out.ended = true;
      if (!out.boxes.empty()) out.afterLastBoxMs = GetTickCount() - answered;
      break;
    }
    const std::size_t before = out.boxes.size();
    EnumWindows(FindBoxes, reinterpret_cast<LPARAM>(&search));
    if (out.boxes.size() != before) answered = GetTickCount();
  }
  out.exitCode = child.ExitCode();
  return out;
}

// A fresh, empty folder.
std::string FreshFolder(const std::string& path) {
  SHFILEOPSTRUCTA op{};
  const std::string from = path + std::string(1, '\0');
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  op.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
  SHFileOperationA(&op);
  CreateDirectoryA(path.c_str(), nullptr);
  return path;
}

std::string Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  char s[16];
  std::snprintf(s, sizeof s, "%04u%02u%02u", now.wYear, now.wMonth, now.wDay);
  return s;
}

// ---- The printer's fiscal state, made through the serial library ----

using OpenFn = int32_t(__stdcall*)(int32_t, int32_t, int32_t, int32_t, int32_t, const char*);
using CloseFn = int32_t(__stdcall*)();
using WriteFn = int32_t(__stdcall*)(const char*, int32_t, const char*);
using ReadFn = int32_t(__stdcall*)(char*, int32_t, const char*);

// Ten days of September 2005 closed by a Z reduction each (CRZ 1 to 10 on
// the 5th to the 14th), one coupon sold on the 14th, the clock left on the
// 15th: every reading of the sequence then has data.
bool PrepareThePrinter(const std::string& folder) {
  HMODULE lib = LoadLibraryA((folder + "\\cabrix.dll").c_str());
  if (lib == nullptr) return false;
  const auto open = reinterpret_cast<OpenFn>(
      reinterpret_cast<void*>(GetProcAddress(lib, CABRIX_EXPORT_NAME(ECFOpenSerial, 24))));
  const auto close = reinterpret_cast<CloseFn>(
      reinterpret_cast<void*>(GetProcAddress(lib, CABRIX_EXPORT_NAME(ECFCloseSerial, 0))));
  const auto write = reinterpret_cast<WriteFn>(
      reinterpret_cast<void*>(GetProcAddress(lib, CABRIX_EXPORT_NAME(ECFWriteSerial, 12))));
  const auto read = reinterpret_cast<ReadFn>(
      reinterpret_cast<void*>(GetProcAddress(lib, CABRIX_EXPORT_NAME(ECFReadSerial, 12))));
  if (open == nullptr || close == nullptr || write == nullptr || read == nullptr) return false;
  if (open(1, 9600, 5, 0, 0, "serial") != 0) return false;
  auto command = [&](const std::string& body) {
    const std::string text = "\x1b." + body + "}";
    if (write(text.data(), static_cast<int32_t>(text.size()), "serial") != 0) return false;
    char reply[256] = {};
    for (int i = 0; i < 500; ++i) {
      if (read(reply, sizeof reply, "serial") > 0) break;
      Sleep(10);
    }
    const bool ok = reply[0] == '.' && reply[1] == '+';
    if (!ok) std::printf("     %s: %s\n", body.substr(0, 2).c_str(), reply);
    return ok;
  };
  bool ok = true;
  for (int d = 5; d <= 15 && ok; ++d) {
    char ddmmyy[8];
    std::snprintf(ddmmyy, sizeof ddmmyy, "%02d0905", d);
    ok = command(std::string("35100000") + ddmmyy);
    if (d == 15) break;
    if (ok && d == 14) {
      std::string messages = "2" + Pad("VOLTE SEMPRE !", 40) + "1" + Pad("OBRIGADO", 40);
      for (int i = 0; i < 6; ++i) messages += " " + Pad("", 40);
      ok = command("17" + Pad("", 20)) &&
           command("01" + Pad("7890000000001", 13) + "0001000" + "000000100" + "000000000100" +
                   Pad("PRODUTO NOVO", 24) + Pad("F", 3)) &&
           command("10" + std::string("01") + "000000000100") && command("12N" + messages);
    }
    ok = ok && command(std::string("14N") + ddmmyy);
  }
  close();
  FreeLibrary(lib);
  return ok;
}

void Whole(const std::string& programs) {
  Check(PrepareThePrinter(programs), "the printer holds ten days of September 2005");
  const std::string outputs = "c:\\TEMP2\\SUB1\\SUB2";
  for (const char* name : {"MTall.BIN", "Mem-fd", "LX.TXT", "MT.BIN", "LMFSR.TXT", "MFD.BIN",
                           "MF.BIN", "SB.BIN", "FD-DATA.TXT"}) {
    DeleteFileA((outputs + "\\" + name).c_str());
  }
  const std::string work = FreshFolder("c:\\capturetest-work");
  // The sequence exchanges some two thousand blocks with the printer.
  const Outcome out = Run(programs + "\\capturetest.exe", work, 600000);
  Check(out.ended, "capturetest ends");
  Check(out.exitCode == 0, "with result 0");
  Check(out.boxes.empty(), "without a message box");
  for (const char* name : {"MTall.BIN", "Mem-fd", "LX.TXT", "MT.BIN", "LMFSR.TXT", "MFD.BIN",
                           "MF.BIN", "SB.BIN", "FD-DATA.TXT"}) {
    Check(!FileBytes(outputs + "\\" + name).empty(),
          std::string("c:\\TEMP2\\SUB1\\SUB2\\") + name + " holds its capture");
  }
  const std::string lx = FileBytes(outputs + "\\LX.TXT");
  Check(lx.find("LEITURA X\r\n") != std::string::npos && lx.find("\r\r\n") == std::string::npos,
        "a text capture's lines end with CR LF, written as bytes");
  // Captures given no path land in the current folder under their own names.
  const std::string today = Today();
  for (const char* stem : {"LX-", "LMFS-RED-", "LMF-DATA-", "LMFS-DATA-", "FD-", "FD-COO-"}) {
    const std::string name = std::string(stem) + today + ".TXT";
    Check(!FileBytes(work + "\\" + name).empty(), "the current folder holds " + name);
  }
}

void Refused() {
  // A printer with nothing in its memories refuses the first capture.
  const std::string work = FreshFolder("c:\\capturetest-work");
  const Outcome out = Run(OwnFolder() + "\\capturetest.exe", work, 120000);
  Check(out.ended, "capturetest ends");
  Check(out.exitCode == 4, "with result 4 (CaptBinDllECF failed)");
  Check(out.boxes.size() == 1, "after one message box");
  if (!out.boxes.empty()) {
    Check(out.boxes.front().text == "erro no retorno de CaptBinDllECF()",
          "saying that the capture failed");
  }
  // The link is still open when the program ends: it ends at once all the same.
  std::printf("     ended %lu ms after the box\n", out.afterLastBoxMs);
  Check(out.afterLastBoxMs < 3000, "and ends at once, its link still open");
}

void Alone() {
  const std::string folder = FreshFolder("c:\\capturetest-alone");
  const std::string program = folder + "\\capturetest.exe";
  Check(CopyFileA((OwnFolder() + "\\capturetest.exe").c_str(), program.c_str(), FALSE) != FALSE,
        "capturetest.exe alone in a folder");
  const Outcome out = Run(program, folder, 20000);
  Check(out.ended, "capturetest ends once its box is answered");
  Check(out.exitCode == 1, "with result 1 (no capture library)");
  Check(out.boxes.size() == 1, "after one message box");
  if (!out.boxes.empty()) {
    const Box& b = out.boxes.front();
    Check(b.caption == "E R R O", "captioned \"E R R O\"");
    Check(b.text == "DRENIX.DLL OU CABRIX.DLL NAO ENCONTRADAS no mesmo diret\xF3rio !!!",
          "saying that the libraries were not found");
    Check(b.icon, "with an icon");
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "whole") {
    Whole(argc > 2 ? argv[2] : OwnFolder());
  } else if (mode == "refused") {
    Refused();
  } else if (mode == "alone") {
    Alone();
  } else {
    std::printf("usage: capturetest_wine_test.exe whole|refused|alone\n");
    return 2;
  }
  std::printf("%d failed\n", g_failures);
  return g_failures;
}
