// The capture test driver as a user runs it (its own process, no display, so
// its message boxes go to standard error), against a line with faults.
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "fault_fixture.h"

namespace velto::faults {
namespace {

class CaptureTestUnderFaults : public FaultTest {
 protected:
  struct Run {
    test::ChildProcess::End end;
    std::string errors;
    double seconds = 0;
  };
  // Runs capturetest in `folder` against COM1.
  Run RunCaptureTest(const fs::path& folder) {
    fs::create_directories(folder);
    test::ChildProcess::Options o;
    o.args = {CAPTURETEST_PROGRAM};
    o.env = {{"CABRIX_COM1", link_.string()},
             {"TMPDIR", folder.string()},
             {"DISPLAY", ""},
             {"WAYLAND_DISPLAY", ""}};
    o.folder = folder.string();
    o.errorFile = (root_ / "capturetest.err").string();
    const auto t0 = Clock::now();
    test::ChildProcess child(o);
    Run run;
    run.end = child.Wait(120s);
    run.seconds = SecondsSince(t0);
    run.errors = ReadFile(o.errorFile);
    return run;
  }
  // Every file a run left, by its path under the folder, with its content;
  // the serial library's log aside.
  static std::map<std::string, std::string> Files(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
      const std::string rel = fs::relative(e.path(), folder).string();
      if (e.is_regular_file() && !rel.starts_with("TEMP/")) files[rel] = ReadFile(e.path());
    }
    return files;
  }
};

TEST_F(CaptureTestUnderFaults, WrongCheckBytesAndNoiseChangeNoFileOfTheSequence) {
  // The whole sequence twice, some two thousand blocks each: once on a clean
  // line, once on a noisy one; ten seconds or so in all.
  StartEmulator({}, test::SequencePrinter(kCoupons), 115200);
  const Run clean = RunCaptureTest(root_ / "clean");
  ASSERT_EQ(clean.end.status, 0);
  ASSERT_EQ(clean.errors, "");
  emulator_->Stop();

  StartEmulator({.badCheckEvery = 5, .noiseBytes = 12}, test::SequencePrinter(kCoupons), 115200);
  const Run noisy = RunCaptureTest(root_ / "noisy");
  EXPECT_EQ(noisy.end.status, 0);
  EXPECT_EQ(noisy.errors, "");
  EXPECT_GT(emulator_->Stats().hostNaks, 100u);
  const auto want = Files(root_ / "clean");
  EXPECT_EQ(want.size(), 15u);
  EXPECT_TRUE(Files(root_ / "noisy") == want);
}

TEST_F(CaptureTestUnderFaults, ALineThatDropsMidCaptureEndsTheRunInWordsKeepingTheBlocks) {
  // The speed probe is the first exchange; the X reading that opens the
  // first capture gets ten blocks through before the line drops.
  auto twin = test::SequencePrinter(kCoupons);
  const std::vector<std::string> x = Blocks(*twin, "\x1b.13#}");
  ASSERT_GT(x.size(), 10u);
  std::string firstTen;
  for (int i = 0; i < 10; ++i) firstTen += x[static_cast<std::size_t>(i)];

  StartEmulator({.dropAfter = 11}, test::SequencePrinter(kCoupons), 115200);
  const Run run = RunCaptureTest(root_ / "run");
  EXPECT_FALSE(run.end.timedOut);
  EXPECT_LT(run.seconds, 10.0);
  EXPECT_EQ(run.end.status, 4);  // a failed CaptBinDllECF
  const fs::path mtall = root_ / "run/TEMP2/SUB1/SUB2/MTall.BIN";
  EXPECT_EQ(
      run.errors,
      "drenix: o ECF parou de responder (sem resposta, linha caída ou com ruído) "
      "depois de 10 bloco(s); os blocos recebidos ficaram em " +
          mtall.string() +
          "\ncapturetest: chamada 5, CaptBinDllECF(4, \"c:\\TEMP2\\SUB1\\SUB2\\MTall.BIN\"): -1"
          "\n[E R R O]\nerro no retorno de CaptBinDllECF()\n");
  EXPECT_EQ(ReadFile(mtall), firstTen);
}

}  // namespace
}  // namespace velto::faults
