// The whole chain for real: capturetest from the output folder loads
// libdrenix.so, which drives libcabrix.so, which talks over a pseudo-terminal
// to the printer emulator. The printer's fiscal state is prepared first, so
// that every reading of the sequence has data, and the files left behind are
// compared with what the same state gives when asked directly.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "link/emulator.h"
#include "printer/printer.h"
#include "program_runner.h"

namespace capturetest::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Civil seconds (the printer's clock) at 10:00 of a day of September 2005.
std::int64_t September2005(unsigned d) {
  const sys_days date = year_month_day{year{2005}, month{9}, day{d}};
  return static_cast<std::int64_t>(date.time_since_epoch().count()) * 86400 + 10 * 3600;
}

std::string Pad(std::string text, std::size_t width, char fill = ' ') {
  if (text.size() < width) text.append(width - text.size(), fill);
  return text;
}

std::string Esc(const std::string& body) {
  return "\x1b." + body + "}";
}

// A printer over the state file, its clock standing at `clock`.
std::unique_ptr<velto::emu::Printer> PrinterAt(const fs::path& state,
                                               std::shared_ptr<std::int64_t> clock) {
  velto::emu::PrinterOptions o;
  o.statePath = state.string();
  o.localClock = [clock] { return *clock; };
  return velto::emu::MakePrinter(o);
}

// Ten days of September 2005 closed by a Z reduction each (CRZ 1 to 10 on
// the 5th to the 14th), with one coupon sold on the 14th.
void PrepareState(const fs::path& state) {
  auto clock = std::make_shared<std::int64_t>(0);
  auto printer = PrinterAt(state, clock);
  for (unsigned d = 5; d <= 14; ++d) {
    *clock = September2005(d);
    char ddmmyy[8];
    std::snprintf(ddmmyy, sizeof ddmmyy, "%02u0905", d);
    if (d == 14) {
      ASSERT_EQ(printer->Execute(Esc("17" + Pad("", 20)))[1], '+');
      ASSERT_EQ(printer->Execute(Esc("01" + Pad("7890000000001", 13) + "0001000" + "000000100" +
                                     "000000000100" + Pad("PRODUTO NOVO", 24) + Pad("F", 3)))[1],
                '+');
      ASSERT_EQ(printer->Execute(Esc("10" + std::string("01") + "000000000100"))[1], '+');
      std::string messages = "2" + Pad("VOLTE SEMPRE !", 40) + "1" + Pad("OBRIGADO", 40);
      for (int i = 0; i < 6; ++i) messages += " " + Pad("", 40);
      ASSERT_EQ(printer->Execute(Esc("12N" + messages))[1], '+');
    }
    ASSERT_EQ(printer->Execute(Esc(std::string("14N") + ddmmyy))[1], '+') << ddmmyy;
  }
}

// The data of every block of a reading, asked of the printer directly.
std::vector<std::string> Blocks(velto::emu::Printer& printer, const std::string& first) {
  std::vector<std::string> data;
  std::string reply = printer.Execute("\x1b" + first);
  while (reply.rfind(".+", 0) == 0) {
    data.push_back(reply.substr(6, reply.size() - 7));
    reply = printer.Execute("\x1b.++}");
  }
  EXPECT_EQ(reply, ".]}") << first;
  return data;
}

std::string Binary(velto::emu::Printer& p, const std::vector<std::string>& readings) {
  std::string out;
  for (const auto& r : readings) {
    for (const auto& d : Blocks(p, r)) out += d;
  }
  return out;
}

std::string Text(velto::emu::Printer& p, const std::string& reading) {
  std::string out;
  for (const auto& d : Blocks(p, reading)) out += d + "\r\n";
  return out;
}

std::string Today() {
  char s[16];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(s, sizeof s, "%Y%m%d", &local);
  return s;
}

class WholeChain : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work);
    *clock = September2005(15);
  }
  void TearDown() override {
    if (emulator) emulator->Stop();
  }
  // Serves the printer over the state at 9600 bps; capturetest asks at
  // 115200 first and finds 9600 on its third probe.
  void StartEmulator() {
    velto::emu::EmulatorOptions o;
    o.pace = false;
    o.baud = 9600;
    o.linkPath = (dir / "ttyECF").string();
    emulator = std::make_unique<velto::emu::Emulator>(PrinterAt(state, clock), o);
    emulator->Start();
  }
  Outcome RunCaptureTest() {
    return RunProgram(CAPTURETEST_PROGRAM, work,
                      {{"TMPDIR", dir.path().string()}, {"CABRIX_COM1", (dir / "ttyECF").string()}},
                      std::chrono::seconds(240));
  }

  TempDir dir;
  fs::path work = dir / "work";  // capturetest's current folder
  fs::path state = dir / "state.db";
  std::shared_ptr<std::int64_t> clock = std::make_shared<std::int64_t>(0);
  std::unique_ptr<velto::emu::Emulator> emulator;
};

TEST_F(WholeChain, TheSequenceLeavesTheReadingsOfThePrinterInItsFiles) {
  // The run exchanges some two thousand blocks with the printer, one frame
  // each way per block: it takes tens of seconds.
  PrepareState(state);
  StartEmulator();
  const Outcome out = RunCaptureTest();
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.errors, "");
  emulator->Stop();
  emulator.reset();  // one printer at a time on a state file

  // What the same state answers when asked directly.
  auto p = PrinterAt(state, clock);
  const std::string x = ".13#}";
  const std::string mf = ".1500019999#N}";
  const std::string mfd = ".55000001999999#}";
  const fs::path sub = dir / "TEMP2/SUB1/SUB2";
  const std::string today = Today();
  struct Expected {
    fs::path file;
    std::string content;
  };
  const std::vector<Expected> expected = {
      {sub / "MTall.BIN", Binary(*p, {x, mf, mfd})},
      {sub / "Mem-fd", Binary(*p, {mfd})},
      {sub / "LX.TXT", Text(*p, x)},
      {sub / "MT.BIN", Binary(*p, {x})},
      {sub / "LMFSR.TXT", Text(*p, ".1500100019#N}")},
      {sub / "MFD.BIN", Binary(*p, {mfd})},
      {sub / "MF.BIN", Binary(*p, {mf})},
      {sub / "SB.BIN", Binary(*p, {".1500019999#S}"})},
      {sub / "FD-DATA.TXT", Text(*p, ".56140905140905#}")},
      {work / ("LX-" + today + ".TXT"), Text(*p, x)},
      {work / ("LMFS-RED-" + today + ".TXT"), Text(*p, ".1500010015#S}")},
      {work / ("LMF-DATA-" + today + ".TXT"), Text(*p, ".16010905150905#N}")},
      {work / ("LMFS-DATA-" + today + ".TXT"), Text(*p, ".16010905150905#S}")},
      {work / ("FD-" + today + ".TXT"), Text(*p, mfd)},
      {work / ("FD-COO-" + today + ".TXT"), Text(*p, ".55000001000008#}")},
  };
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    const std::string rel = fs::relative(e.path(), dir.path()).string();
    if (e.is_regular_file() && rel.rfind("TEMP/ECF-MFD/", 0) != 0 && rel.rfind("state.db", 0) != 0)
      files.push_back(rel);
  }
  EXPECT_EQ(files.size(), expected.size());
  for (const Expected& e : expected) {
    const std::string got = ReadFile(e.file);
    EXPECT_FALSE(e.content.empty()) << e.file;
    EXPECT_TRUE(got == e.content) << e.file << ": " << got.size() << " bytes, expected "
                                  << e.content.size();
  }
  // And they hold what their names say.
  EXPECT_NE(ReadFile(sub / "LX.TXT").find("LEITURA X"), std::string::npos);
  const std::string lmfsr = ReadFile(sub / "LMFSR.TXT");
  EXPECT_NE(lmfsr.find("CRZ: 0010"), std::string::npos);
  EXPECT_EQ(lmfsr.find("CRZ: 0009"), std::string::npos);
  EXPECT_NE(ReadFile(sub / "SB.BIN").find("SIMPLIFICADA"), std::string::npos);
}

TEST_F(WholeChain, APrinterWithoutReductionsStopsTheRunAtTheFirstCapture) {
  // A fresh printer has no fiscal memory to read: the first capture (its
  // X reading comes before the refused fiscal-memory reading) fails, and
  // leaves no file.
  StartEmulator();
  const Outcome out = RunCaptureTest();
  EXPECT_EQ(out.status, 4);  // a failed CaptBinDllECF
  // The capture library says why in a line of its own; then the failed
  // call, and the box.
  EXPECT_EQ(
      out.errors,
      "drenix: o ECF recusou a leitura (.-0026 Nenhum dado na faixa solicitada}); " +
          (dir / "TEMP2/SUB1/SUB2/MTall.BIN").string() +
          " ficou como estava\n"
          "capturetest: chamada 5, CaptBinDllECF(4, \"c:\\TEMP2\\SUB1\\SUB2\\MTall.BIN\"): 0\n" +
          DialogOnStderr("E R R O", "erro no retorno de CaptBinDllECF()"));
  EXPECT_FALSE(fs::exists(dir / "TEMP2/SUB1/SUB2/MTall.BIN"));
  EXPECT_TRUE(fs::is_empty(dir / "TEMP2/SUB1/SUB2"));
}

TEST_F(WholeChain, APortThatCannotBeOpenedIsNamedWithTheSystemsReason) {
  // No printer: COM1 names a device that is not there. The box keeps its
  // text; standard error says which device and why, and which call failed.
  const Outcome out = RunCaptureTest();
  EXPECT_EQ(out.status, 3);  // a failed OpenDllECF
  // Once for OpenDllPorta, whose result the program does not look at, and
  // once for OpenDllECF.
  const std::string cause = "drenix: COM1 não pôde ser aberta (" + (dir / "ttyECF").string() +
                            ": Arquivo ou diretório inexistente)\n";
  EXPECT_EQ(out.errors, cause + cause + "capturetest: chamada 2, OpenDllECF(1, 115200): -1\n" +
                            DialogOnStderr("E R R O", "erro no retorno de OpenECF()"));
}

}  // namespace
}  // namespace capturetest::testing
