// capturetest run as a user runs it, from a folder that holds a copy of the
// program and a substitute capture library that records its calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_runner.h"

namespace capturetest::testing {
namespace {

namespace fs = std::filesystem;

const std::string kCaption = "E R R O";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

// The calls of a whole run, as the substitute library records them, with the
// speed the first OpenDllECF returned.
std::vector<std::string> WholeRun(int speed) {
  const std::string s = std::to_string(speed);
  const std::string dir = "\"c:\\TEMP2\\SUB1\\SUB2\\";
  return {
      "OpenDllPorta 1 115200 \"serial\"",
      "OpenDllECF null 1 115200 \"serial\"",
      "CloseDllECF 0 \"serial\"",
      "OpenDllPorta 1 " + s + " \"serial\"",
      "CaptBinDllECF 4 " + dir + "MTall.BIN\" \"serial\"",
      "CaptBinDllECF 2 " + dir + "Mem-fd\" \"serial\"",
      "CaptTxtDllECF 0 \"\" \"\" " + dir + "LX.TXT\" 1 \"serial\"",
      "CloseDllECF 0 \"serial\"",
      "OpenDllPorta 1 " + s + " \"serial\"",
      "CaptBinDllECF 3 " + dir + "MT.BIN\" \"serial\"",
      "CaptTxtDllECF 1 \"0010\" \"0019\" " + dir + "LMFSR.TXT\" 0 \"serial\"",
      "CloseDllECF 0 \"serial\"",
      "OpenDllPorta 1 " + s + " \"serial\"",
      "CaptBinDllECF 3 " + dir + "MT.BIN\" \"serial\"",
      "CloseDllECF 0 \"serial\"",
      "OpenDllECF zeros 1 " + s + " \"serial\"",
      "CaptBinDllECF 3 " + dir + "MT.BIN\" \"serial\"",
      "CaptBinDllECF 2 " + dir + "MFD.BIN\" \"serial\"",
      "CaptBinDllECF 1 " + dir + "MF.BIN\" \"serial\"",
      "CaptBinDllECF 0 " + dir + "SB.BIN\" \"serial\"",
      "CaptTxtDllECF 0 \"\" \"\" \"\" 0 \"serial\"",
      "CaptTxtDllECF 6 \"14/09/2005\" \"14/09/2005\" " + dir + "FD-DATA.TXT\" 1 \"serial\"",
      "CaptTxtDllECF 1 \"0010\" \"0019\" " + dir + "LMFSR.TXT\" 0 \"serial\"",
      "CaptTxtDllECF 2 \"0001\" \"0015\" \"\" 0 \"serial\"",
      "CaptTxtDllECF 3 \"01/09/2005\" \"15/09/2005\" \"\" 0 \"serial\"",
      "CaptTxtDllECF 4 \"01/09/2005\" \"15/09/2005\" \"\" 0 \"serial\"",
      "CaptTxtDllECF 7 \"\" \"\" \"\" 0 \"serial\"",
      "CaptTxtDllECF 5 \"000001\" \"000008\" \"\" 1 \"serial\"",
      "CloseDllECF 1 \"serial\"",
  };
}

// A folder holding a copy of capturetest (it loads the library from the
// folder it runs from) and, when given, a library under the name
// libdrenix.so.
class CaptureTestRun : public ::testing::Test {
 protected:
  void Prepare(const char* library, const std::string& answers = "") {
    fs::copy_file(CAPTURETEST_PROGRAM, dir / "capturetest");
    if (library != nullptr) fs::copy_file(library, dir / "libdrenix.so");
    if (!answers.empty()) std::ofstream(dir / "answers.txt") << answers;
  }
  Outcome Run() { return RunProgram(dir / "capturetest", dir.path(), {}); }
  std::vector<std::string> Calls() const { return Lines(ReadFile(dir / "calls.log")); }

  TempDir dir;
};

TEST_F(CaptureTestRun, RunsTheWholeSequenceWithTheSpeedTheLibraryFound) {
  // The first OpenDllECF answers 38400: every later speed is 38400.
  Prepare(STUB_LIBRARY, "OpenDllECF 1 38400\nOpenDllECF 2 57600\n");
  const Outcome out = Run();
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.errors, "");
  EXPECT_EQ(Calls(), WholeRun(38400));
}

TEST_F(CaptureTestRun, ResultsOfOpenDllPortaAndCloseDllECFAreNotLookedAt) {
  Prepare(STUB_LIBRARY, "OpenDllPorta 1 -1\nOpenDllPorta 2 0\nCloseDllECF 1 -5\n");
  const Outcome out = Run();
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.errors, "");
  EXPECT_EQ(Calls(), WholeRun(1));
}

TEST_F(CaptureTestRun, WithoutTheLibraryTheOnlyEffectIsTheNotFoundMessage) {
  Prepare(nullptr);
  const Outcome out = Run();
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.errors, DialogOnStderr(kCaption,
                                       "DRENIX.DLL OU CABRIX.DLL NAO ENCONTRADAS no mesmo "
                                       "diretório !!!"));
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"capturetest"});
}

// Installed, the program is in bin/ and the library in the library folder,
// under its SONAME only when the development files are not installed: with
// none beside the program, the library folder's is loaded; a library beside
// the program comes first.
TEST_F(CaptureTestRun, InstalledTheLibraryFolderIsLookedInWhenNoneIsBesideTheProgram) {
  const fs::path bin = dir / "bin";
  const fs::path lib = (bin / CAPTURETEST_INSTALLED_LIBRARY_DIR).lexically_normal();
  fs::create_directories(bin);
  fs::create_directories(lib);
  fs::copy_file(CAPTURETEST_PROGRAM, bin / "capturetest");
  fs::copy_file(STUB_LIBRARY, lib / ("libdrenix.so." CAPTURETEST_LIBRARY_VERSION));
  Outcome out = RunProgram(bin / "capturetest", bin, {});
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.errors, "");
  EXPECT_EQ(Lines(ReadFile(lib / "calls.log")), WholeRun(1));

  fs::remove(lib / "calls.log");
  fs::copy_file(STUB_LIBRARY, bin / "libdrenix.so");
  out = RunProgram(bin / "capturetest", bin, {});
  EXPECT_EQ(out.errors, "");
  EXPECT_EQ(Lines(ReadFile(bin / "calls.log")), WholeRun(1));
  EXPECT_FALSE(fs::exists(lib / "calls.log"));
}

TEST_F(CaptureTestRun, ALibraryThatLacksAFunctionIsNamedAndNothingIsCalled) {
  struct Case {
    const char* library;
    const char* function;
  };
  for (const Case& c : {Case{STUB_WITHOUT_OpenDllPorta, "OpenDllPorta"},
                        Case{STUB_WITHOUT_OpenDllECF, "OpenDllECF"},
                        Case{STUB_WITHOUT_CaptBinDllECF, "CaptBinDllECF"},
                        Case{STUB_WITHOUT_CaptTxtDllECF, "CaptTxtDllECF"},
                        Case{STUB_WITHOUT_CloseDllECF, "CloseDllECF"}}) {
    TempDir own;
    fs::copy_file(CAPTURETEST_PROGRAM, own / "capturetest");
    fs::copy_file(c.library, own / "libdrenix.so");
    const Outcome out = RunProgram(own / "capturetest", own.path(), {});
    EXPECT_EQ(out.status, 2) << c.function;
    EXPECT_EQ(out.errors, DialogOnStderr(kCaption, std::string("DLL INCONSISTENTE - FUNÇÃO ") +
                                                       c.function + "() NAO ENCONTRADA"))
        << c.function;
    EXPECT_FALSE(fs::exists(own / "calls.log")) << c.function;
  }
}

// A tested call that returns 0 or less ends the run at once with its message:
// no later call, not even CloseDllECF.
TEST_F(CaptureTestRun, AFailedCallEndsTheRunWithItsMessage) {
  struct Case {
    const char* answers;
    std::size_t calls;   // how many calls of the whole run are made
    int status;          // the exit code: one for each kind of failed call
    const char* failed;  // the line on standard error that names the failed call
    const char* message;
  };
  for (const Case& c : {
           Case{"OpenDllECF 1 0", 2, 3, "chamada 2, OpenDllECF(1, 115200): 0",
                "erro no retorno de OpenECF()"},
           Case{"OpenDllECF 1 -1", 2, 3, "chamada 2, OpenDllECF(1, 115200): -1",
                "erro no retorno de OpenECF()"},
           Case{"CaptBinDllECF 1 0", 5, 4,
                "chamada 5, CaptBinDllECF(4, \"c:\\TEMP2\\SUB1\\SUB2\\MTall.BIN\"): 0",
                "erro no retorno de CaptBinDllECF()"},
           Case{"CaptBinDllECF 2 0", 6, 4,
                "chamada 6, CaptBinDllECF(2, \"c:\\TEMP2\\SUB1\\SUB2\\Mem-fd\"): 0",
                "erro no retorno de CaptBinDllECF()"},
           Case{"CaptTxtDllECF 1 -4", 7, 5,
                "chamada 7, CaptTxtDllECF(0, \"c:\\TEMP2\\SUB1\\SUB2\\LX.TXT\"): -4",
                "erro no retorno de CaptTxtDllECF()"},
           Case{"OpenDllECF 2 0", 16, 3, "chamada 14, OpenDllECF(1, 1): 0",
                "erro no retorno de OpenECF()"},
           Case{"CaptBinDllECF 8 -2", 20, 4,
                "chamada 18, CaptBinDllECF(0, \"c:\\TEMP2\\SUB1\\SUB2\\SB.BIN\"): -2",
                "erro no retorno de CaptBinDllECF()"},
           Case{"CaptTxtDllECF 10 0", 28, 5, "chamada 26, CaptTxtDllECF(5, \"\"): 0",
                "erro no retorno de CaptTxtDllECF()"},
       }) {
    TempDir own;
    fs::copy_file(CAPTURETEST_PROGRAM, own / "capturetest");
    fs::copy_file(STUB_LIBRARY, own / "libdrenix.so");
    std::ofstream(own / "answers.txt") << c.answers << "\n";
    const Outcome out = RunProgram(own / "capturetest", own.path(), {});
    EXPECT_EQ(out.status, c.status) << c.answers;
    EXPECT_EQ(out.errors,
              "capturetest: " + std::string(c.failed) + "\n" + DialogOnStderr(kCaption, c.message))
        << c.answers;
    std::vector<std::string> expected = WholeRun(1);
    expected.resize(c.calls);
    EXPECT_EQ(Lines(ReadFile(own / "calls.log")), expected) << c.answers;
  }
}

}  // namespace
}  // namespace capturetest::testing
