// capturetest: loads the capture library from its own folder and runs one
// fixed sequence of opens, captures and closes against the printer on COM1,
// stopping at the first failure with a message box. Takes no arguments and
// writes no file itself. Its exit code tells how the run ended (ExitCode);
// a failed call is also named, with its result, on standard error, after
// the capture library's own line saying why.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "capture_library.h"
#include "velto/dialog.h"

namespace capturetest {
namespace {

// The capture library's calls, as looked up by name.
using OpenPortaFn = int32_t(CAPTURE_LIBRARY_CALL*)(int32_t port, int32_t baud, const char* id);
using OpenEcfFn = int32_t(CAPTURE_LIBRARY_CALL*)(char* buffer, int32_t port, int32_t baud,
                                                 const char* id);
using CaptBinFn = int32_t(CAPTURE_LIBRARY_CALL*)(int32_t type, const char* path, const char* id);
using CaptTxtFn = int32_t(CAPTURE_LIBRARY_CALL*)(int32_t type, const char* first, const char* last,
                                                 const char* path, int32_t flag, const char* id);
using CloseFn = int32_t(CAPTURE_LIBRARY_CALL*)(int32_t flag, const char* id);

constexpr const char* kLibrary = "DRENIX.DLL";
constexpr const char* kId = "serial";
constexpr int32_t kPort = 1;
constexpr int32_t kFirstSpeed = 115200;

// Texts are Windows-1252, as the dialog layer takes them.
constexpr std::string_view kCaption = "E R R O";
constexpr std::string_view kNotFound =
    "DRENIX.DLL OU CABRIX.DLL NAO ENCONTRADAS no mesmo diret\xF3rio !!!";

struct Function {
  const char* name;
  std::string_view missing;  // the message when the library lacks it
};

// Looked up in this order.
constexpr std::array<Function, 5> kFunctions = {{
    {"OpenDllPorta", "DLL INCONSISTENTE - FUN\xC7\xC3O OpenDllPorta() NAO ENCONTRADA"},
    {"OpenDllECF", "DLL INCONSISTENTE - FUN\xC7\xC3O OpenDllECF() NAO ENCONTRADA"},
    {"CaptBinDllECF", "DLL INCONSISTENTE - FUN\xC7\xC3O CaptBinDllECF() NAO ENCONTRADA"},
    {"CaptTxtDllECF", "DLL INCONSISTENTE - FUN\xC7\xC3O CaptTxtDllECF() NAO ENCONTRADA"},
    {"CloseDllECF", "DLL INCONSISTENTE - FUN\xC7\xC3O CloseDllECF() NAO ENCONTRADA"},
}};

constexpr std::string_view kOpenFailed = "erro no retorno de OpenECF()";
constexpr std::string_view kBinFailed = "erro no retorno de CaptBinDllECF()";
constexpr std::string_view kTxtFailed = "erro no retorno de CaptTxtDllECF()";

// How the run ended: the program's exit code, one for each kind of failure.
enum ExitCode : int {
  kExitDone = 0,             // the whole sequence ran
  kExitNoLibrary = 1,        // the capture library could not be loaded
  kExitMissingFunction = 2,  // the library lacks one of the five functions
  kExitOpenFailed = 3,       // OpenDllECF failed
  kExitCaptBinFailed = 4,    // CaptBinDllECF failed
  kExitCaptTxtFailed = 5,    // CaptTxtDllECF failed
};

enum class Call {
  OpenPorta,           // OpenDllPorta(1, speed); result ignored
  OpenEcf,             // speed := OpenDllECF(no buffer, 1, speed)
  OpenEcfWithBuffer,   // speed := OpenDllECF(the zero-filled buffer, 1, speed)
  CaptBin,             // CaptBinDllECF(type, path)
  CaptTxt,             // CaptTxtDllECF(type, first, last, path, flag)
  Close,               // CloseDllECF(flag); result ignored
  CloseThenOpenPorta,  // CloseDllECF(flag), then OpenDllPorta(1, speed)
  CloseThenUnload,     // CloseDllECF(flag), then the library is unloaded
};

struct Step {
  Call call;
  int32_t type = 0;
  const char* first = "";
  const char* last = "";
  const char* path = "";
  int32_t flag = 0;
};

// The sequence, in order (calls 1 to 27).
constexpr std::array<Step, 27> kSequence = {{
    {Call::OpenPorta},
    {Call::OpenEcf},
    {Call::Close, 0, "", "", "", 0},
    {Call::OpenPorta},
    {Call::CaptBin, 4, "", "", "c:\\TEMP2\\SUB1\\SUB2\\MTall.BIN"},
    {Call::CaptBin, 2, "", "", "c:\\TEMP2\\SUB1\\SUB2\\Mem-fd"},
    {Call::CaptTxt, 0, "", "", "c:\\TEMP2\\SUB1\\SUB2\\LX.TXT", 1},
    {Call::CloseThenOpenPorta, 0, "", "", "", 0},
    {Call::CaptBin, 3, "", "", "c:\\TEMP2\\SUB1\\SUB2\\MT.BIN"},
    {Call::CaptTxt, 1, "0010", "0019", "c:\\TEMP2\\SUB1\\SUB2\\LMFSR.TXT", 0},
    {Call::CloseThenOpenPorta, 0, "", "", "", 0},
    {Call::CaptBin, 3, "", "", "c:\\TEMP2\\SUB1\\SUB2\\MT.BIN"},
    {Call::Close, 0, "", "", "", 0},
    {Call::OpenEcfWithBuffer},
    {Call::CaptBin, 3, "", "", "c:\\TEMP2\\SUB1\\SUB2\\MT.BIN"},
    {Call::CaptBin, 2, "", "", "c:\\TEMP2\\SUB1\\SUB2\\MFD.BIN"},
    {Call::CaptBin, 1, "", "", "c:\\TEMP2\\SUB1\\SUB2\\MF.BIN"},
    {Call::CaptBin, 0, "", "", "c:\\TEMP2\\SUB1\\SUB2\\SB.BIN"},
    {Call::CaptTxt, 0, "", "", "", 0},
    {Call::CaptTxt, 6, "14/09/2005", "14/09/2005", "c:\\TEMP2\\SUB1\\SUB2\\FD-DATA.TXT", 1},
    {Call::CaptTxt, 1, "0010", "0019", "c:\\TEMP2\\SUB1\\SUB2\\LMFSR.TXT", 0},
    {Call::CaptTxt, 2, "0001", "0015", "", 0},
    {Call::CaptTxt, 3, "01/09/2005", "15/09/2005", "", 0},
    {Call::CaptTxt, 4, "01/09/2005", "15/09/2005", "", 0},
    {Call::CaptTxt, 7, "", "", "", 0},
    {Call::CaptTxt, 5, "000001", "000008", "", 1},
    {Call::CloseThenUnload, 0, "", "", "", 1},
}};

void ShowError(std::string_view text) {
  velto::ShowDialog(kCaption, text, {}, velto::DialogIcon::Error);
}

// The failed call, on standard error: which one of the sequence, with what,
// and its result.
void TellFailure(std::size_t number, const char* call, const Step& s, int32_t speed,
                 int32_t result) {
  if (call[0] == 'O') {
    std::fprintf(stderr, "capturetest: chamada %zu, %s(%d, %d): %d\n", number, call, kPort, speed,
                 result);
  } else {
    std::fprintf(stderr, "capturetest: chamada %zu, %s(%d, \"%s\"): %d\n", number, call, s.type,
                 s.path, result);
  }
}

int Run() {
  void* library = LoadFromOwnFolder(kLibrary);
  if (library == nullptr) {
    ShowError(kNotFound);
    return kExitNoLibrary;
  }
  std::array<void*, kFunctions.size()> found{};
  for (std::size_t i = 0; i < kFunctions.size(); ++i) {
    found[i] = LookUp(library, kFunctions[i].name);
    if (found[i] == nullptr) {
      ShowError(kFunctions[i].missing);
      Unload(library);
      return kExitMissingFunction;
    }
  }
  const auto openPorta = reinterpret_cast<OpenPortaFn>(found[0]);
  const auto openEcf = reinterpret_cast<OpenEcfFn>(found[1]);
  const auto captBin = reinterpret_cast<CaptBinFn>(found[2]);
  const auto captTxt = reinterpret_cast<CaptTxtFn>(found[3]);
  const auto close = reinterpret_cast<CloseFn>(found[4]);

  // Given to the second OpenDllECF; whether the library writes into it is
  // the library's affair.
  std::array<char, 256> buffer{};
  int32_t speed = kFirstSpeed;
  // After a failure the program ends at once: the library stays loaded and
  // its link open until the process ends.
  for (std::size_t i = 0; i < kSequence.size(); ++i) {
    const Step& s = kSequence[i];
    const std::size_t number = i + 1;
    switch (s.call) {
      case Call::OpenPorta:
        openPorta(kPort, speed, kId);
        break;
      case Call::OpenEcf:
      case Call::OpenEcfWithBuffer: {
        const int32_t asked = speed;
        speed = openEcf(s.call == Call::OpenEcf ? nullptr : buffer.data(), kPort, speed, kId);
        if (speed <= 0) {
          TellFailure(number, "OpenDllECF", s, asked, speed);
          ShowError(kOpenFailed);
          return kExitOpenFailed;
        }
        break;
      }
      case Call::CaptBin:
        if (const int32_t r = captBin(s.type, s.path, kId); r <= 0) {
          TellFailure(number, "CaptBinDllECF", s, speed, r);
          ShowError(kBinFailed);
          return kExitCaptBinFailed;
        }
        break;
      case Call::CaptTxt:
        if (const int32_t r = captTxt(s.type, s.first, s.last, s.path, s.flag, kId); r <= 0) {
          TellFailure(number, "CaptTxtDllECF", s, speed, r);
          ShowError(kTxtFailed);
          return kExitCaptTxtFailed;
        }
        break;
      case Call::Close:
        close(s.flag, kId);
        break;
      case Call::CloseThenOpenPorta:
        close(s.flag, kId);
        openPorta(kPort, speed, kId);
        break;
      case Call::CloseThenUnload:
        close(s.flag, kId);
        Unload(library);
        break;
    }
  }
  return kExitDone;
}

}  // namespace
}  // namespace capturetest

int main() {
  return capturetest::Run();
}
