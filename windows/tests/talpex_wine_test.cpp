// talpex.exe as a user runs it on Windows, against the printer on COM1: a
// coupon sold by send lines, the totals reading as JSON, a capture, and each
// exit code.
//
//   talpex_wine_test.exe        all of it
//   talpex_wine_test.exe late   against a printer that answers late: exit code 3
//   talpex_wine_test.exe stops  against a printer at the line's pace: a capture
//                               ended by force (as Task Manager ends it), then
//                               each reply the next program gets is its own
//
// The program is started as a console program is, with its standard input,
// output and error in files.
//
// Prints one line per check; the exit code is the number of failed checks.
#include <windows.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "child_program.h"
#include "wine_checks.h"

namespace {

using Json = nlohmann::json;
using wine_test::FileBytes;
using wine_test::OwnFolder;
using wine_test::Pad;

const std::string kWork = "c:\\talpex-work";

void Write(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD n = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
  CloseHandle(h);
}

std::size_t LineCount(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

struct Outcome {
  DWORD code = 999;
  std::string out;
  std::string err;
};

// talpex.exe with `args`, standard input from `input` (a file's bytes),
// started in the work folder, for at most `limitMs`.
Outcome Run(const std::string& args, const std::string& input = {}, DWORD limitMs = 60000) {
  Write(kWork + "\\stdin.txt", input);
  const wine_test::StandardFiles files{kWork + "\\stdin.txt", kWork + "\\stdout.txt",
                                       kWork + "\\stderr.txt"};
  const wine_test::ChildProgram talpex(OwnFolder() + "\\talpex.exe", args, kWork, &files);
  Outcome o;
  if (!talpex.Started()) return o;
  if (!talpex.Wait(limitMs)) {
    std::printf("     talpex.exe did not end within %lu ms\n", limitMs);
    return o;
  }
  o.code = talpex.ExitCode();
  o.out = FileBytes(kWork + "\\stdout.txt");
  o.err = FileBytes(kWork + "\\stderr.txt");
  return o;
}

void CheckCode(const Outcome& o, DWORD code, const std::string& what) {
  CheckEq(static_cast<long>(o.code), static_cast<long>(code), what);
  if (o.code != code) std::printf("     standard error: %s\n", o.err.c_str());
}

// The coupon of the Linux test of the same name: an item of 1,50 and one of
// 2,00, paid with 3,50, sold by three runs of `send`, the last reading its
// lines from standard input.
void ACouponSoldBySendLinesShowsInTheTotals() {
  const Outcome before = Run("totals 1 --json");
  CheckCode(before, 0, "totals --json ends with 0");
  const Json b = Json::parse(before.out, nullptr, false);
  Check(!b.is_discarded() && b.contains("fields"), "totals --json gives one JSON object");
  CheckEq(b.value("command", std::string()), std::string(".271}"), "for the command .271}");

  CheckCode(Run("send \".17" + Pad("", 20) + "}\""), 0, "send opens a coupon");
  CheckCode(Run("send \".01" + std::string("7890000000001") + "0001000" + "000000150" +
                "000000000150" + Pad("CAFE", 24) + "F  }\" \"01" + "7890000000002" + "0001000" +
                "000000200" + "000000000200" + Pad("PAO DE QUEIJO", 24) + "F  \""),
            0, "send sells two items, one command an argument");
  std::string messages = "2" + Pad("", 40) + "1" + Pad("", 40) + Pad("", 6 * 41);
  const Outcome pay =
      Run("send -", "# payment and closing\r\n.1001000000000350}\r\n.12N" + messages + "}\n");
  CheckCode(pay, 0, "send - pays and closes, one command a line from standard input");
  CheckEq(static_cast<long>(LineCount(pay.out)), 2L, "one reply a command");

  const Outcome after = Run("totals 1 --json");
  const Json a = Json::parse(after.out, nullptr, false);
  Check(!a.is_discarded(), "totals --json again");
  if (a.is_discarded() || b.is_discarded()) return;
  const auto field = [](const Json& j, const char* name) {
    return std::stoll(j["fields"].value(name, std::string("-1")));
  };
  CheckEq(static_cast<long>(field(a, "Venda Bruta do dia") - field(b, "Venda Bruta do dia")), 350L,
          "the day's gross sale grew by the coupon's 3,50");
  CheckEq(static_cast<long>(field(a, "COO")), static_cast<long>(field(b, "COO") + 1),
          "the coupon counter by one");
}

// The detail tape of the coupon sold, into a file and on standard output
// (Ctrl-C during a capture: talpex_interrupt_under_wine.sh).
void ACaptureWritesTheTape() {
  const std::string whole = kWork + "\\whole.txt";
  const Outcome o = Run("capture 4 -o whole.txt");
  CheckCode(o, 0, "capture 4 ends with 0");
  CheckEq(o.out, std::string("whole.txt\r\n"), "and names its file");
  const std::string all = FileBytes(whole);
  Check(LineCount(all) > 10, "the file holds the detail tape");
  Check(all.find("\r\n") != std::string::npos && all.find("\r\r\n") == std::string::npos,
        "its lines end with CR LF");
  // "-o -": the same bytes on standard output (no CR put before each LF).
  const Outcome piped = Run("capture 4 -o -");
  CheckCode(piped, 0, "capture 4 -o - ends with 0");
  Check(piped.out == all, "and standard output holds the file's bytes, nothing else");
}

void EachFailureHasItsExitCode() {
  struct Case {
    const char* args;
    DWORD code;
    const char* said;
  };
  const Case cases[] = {
      {"send .99}", 1, "refused"},
      {"totals Q", 2, "no type"},
      {"--baud 1234 send .23}", 2, "1234"},
      {"--port 16 send .23}", 4, "COM16 could not be opened"},
      {"capture 1 -o c:\\no\\such\\x.txt", 5, "x.txt"},
  };
  for (const Case& c : cases) {
    const Outcome o = Run(c.args);
    CheckCode(o, c.code, std::string("talpex ") + c.args + " ends with " + std::to_string(c.code));
    Check(o.err.find(c.said) != std::string::npos && o.err.find("talpex: ") != std::string::npos,
          std::string("  and says \"") + c.said + "\"");
  }
}

// A printer that answers later than the time-out.
void ALateAnswerEndsWith3() {
  const Outcome o = Run("--timeout 1 send .23}");
  CheckCode(o, 3, "a printer that answers too late: 3");
  Check(o.err.find("no answer") != std::string::npos, "  and says \"no answer\"");
}

// A capture of the detail tape started in the background, its standard
// files in the work folder; `flags` for CreateProcess.
struct Background {
  explicit Background(const std::string& file, DWORD flags = 0)
      : files{kWork + "\\stdin.txt", kWork + "\\capture-out.txt", kWork + "\\capture-err.txt"},
        talpex(OwnFolder() + "\\talpex.exe", "capture 4 -o " + file, kWork, &files, flags) {}
  // Waits until the file holds `lines` lines; false when the capture ended
  // or a minute went by first.
  bool WaitLines(const std::string& path, std::size_t lines) const {
    for (int i = 0; i < 6000; ++i) {
      if (LineCount(FileBytes(path)) >= lines) return true;
      if (talpex.Wait(0)) return false;
      Sleep(10);
    }
    return false;
  }
  wine_test::StandardFiles files;
  wine_test::ChildProgram talpex;
};

// A capture ended by force in the middle of its reading (TerminateProcess,
// Windows' SIGKILL): the next program gets each command's own reply, and
// the batch stops at the refusal, and the printer answers the next command.
// (Ctrl-Break is not shown here: Wine delivers no console event to a program
// that shares no console with its sender; talpex_interrupt_under_wine.sh shows
// Ctrl-C, which Wine delivers from SIGINT, and Ctrl-Break runs the same
// handler.)
void StopsInTheMiddleOfACapture() {
  std::string sale;
  for (int i = 0; i < 3; ++i) {
    sale += ".17" + Pad("", 20) + "}\r\n.01" + std::string("7890000000001") + "0001000" +
            "000000150" + "000000000150" + Pad("CAFE", 24) + "F  }\r\n.1001000000000150}\r\n.12N" +
            "2" + Pad("", 40) + "1" + Pad("", 40) + Pad("", 6 * 41) + "}\r\n";
  }
  CheckCode(Run("send -", sale), 0, "three coupons sold");
  for (int trial = 0; trial < 5; ++trial) {
    {
      Background capture("killed.txt");
      Check(capture.WaitLines(kWork + "\\killed.txt", 2 + trial),
            "a capture under way (trial " + std::to_string(trial) + ")");
    }  // ended by force here
    const Outcome batch = Run("send .23} .99} .23}");
    CheckCode(batch, 1, "  then .23} .99} .23} stops at the refusal with 1");
    const std::size_t second = batch.out.find("\r\n");
    Check(batch.out.rfind(".+", 0) == 0 && second != std::string::npos &&
              batch.out.compare(second + 2, 6, ".-0001") == 0 && LineCount(batch.out) == 2,
          "  each reply its command's own: the status, then the refusal");
    if (g_failures > 0) std::printf("     replies: %s\n", batch.out.c_str());
  }

  CheckCode(Run("send .23}"), 0, "  the printer answers the next command");
}

}  // namespace

int main(int argc, char** argv) {
  CreateDirectoryA(kWork.c_str(), nullptr);
  if (argc > 1 && std::string(argv[1]) == "late") {
    ALateAnswerEndsWith3();
    return g_failures;
  }
  if (argc > 1 && std::string(argv[1]) == "stops") {
    StopsInTheMiddleOfACapture();
    return g_failures;
  }
  const Outcome version = Run("--version");
  CheckCode(version, 0, "talpex --version");
  Check(version.out.rfind("talpex ", 0) == 0, "names the program");
  const Outcome help = Run("--help");
  Check(help.code == 0 && help.out.find("\\\\.\\COM<n>") != std::string::npos,
        "--help names the ports as Windows does");
  ACouponSoldBySendLinesShowsInTheTotals();
  ACaptureWritesTheTape();
  EachFailureHasItsExitCode();
  return g_failures;
}
