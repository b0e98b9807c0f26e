// The exported calls where no printer is needed to show what they do.
#include <fcntl.h>

#include "library_fixture.h"

namespace drenix::testing {
namespace {

// The identification passed wherever it should be accepted. It is lowercase and still passes in
// the cases below, so the SERIAL prefix check ignores case, while "SERIA", "xserial" and "SERIAx"
// fail it.
constexpr const char* kId = "serial";
// A capture path on drive c:, the only drive mapped to a host folder, so a capture naming it can
// only fail for some reason other than its path.
constexpr const char* kMt = "c:\\TEMP2\\SUB1\\SUB2\\MT.BIN";

// Standard error of this process, caught while a piece of code runs.
std::string StderrOf(const std::function<void()>& run) {
  ::testing::internal::CaptureStderr();
  run();
  return ::testing::internal::GetCapturedStderr();
}

// Each case must return -2 and write exactly one line, "drenix: " then its expected text naming
// the refused argument. The identification, port, speed, type, limit, indicator and drive checks
// all act before any port is opened or file written.
TEST_F(LibraryTest, BadArgumentsAreRefusedBeforeAnythingHappensSayingWhich) {
  struct Case {
    std::function<int32_t()> call;
    std::string line;  // on standard error: which argument, and why
  };
  const Api& a = Lib();
  for (const Case& c : std::vector<Case>{
           {[&] { return a.openPorta(1, 9600, nullptr); },
            "OpenDllPorta recusada: identificação nula não começa por SERIAL"},
           {[&] { return a.openPorta(1, 9600, "SERIA"); },
            "OpenDllPorta recusada: identificação \"SERIA\" não começa por SERIAL"},
           {[&] { return a.openEcf(nullptr, 1, 9600, "xserial"); },
            "OpenDllECF recusada: identificação \"xserial\" não começa por SERIAL"},
           {[&] { return a.openPorta(0, 9600, kId); },
            "OpenDllPorta recusada: porta 0 fora de 1 a 16"},
           {[&] { return a.openEcf(nullptr, 17, 9600, kId); },
            "OpenDllECF recusada: porta 17 fora de 1 a 16"},
           {[&] { return a.openPorta(1, 4800, kId); },
            "OpenDllPorta recusada: velocidade 4800 não é 9600, 19200, 38400, 57600 nem 115200"},
           {[&] { return a.captBin(5, kMt, kId); },
            "CaptBinDllECF recusada: tipo 5 de captura binária não existe (0 a 4)"},
           {[&] { return a.captBin(-1, "", kId); },
            "CaptBinDllECF recusada: tipo -1 de captura binária não existe (0 a 4)"},
           {[&] { return a.captBin(3, kMt, "SERIAx"); },
            "CaptBinDllECF recusada: identificação \"SERIAx\" não começa por SERIAL"},
           {[&] { return a.captTxt(99, "", "", "", 0, kId); },
            "CaptTxtDllECF recusada: tipo 99 de captura de texto não existe (0 a 7)"},
           {[&] { return a.captTxt(1, "00a1", "0019", "", 0, kId); },
            "CaptTxtDllECF recusada: limite inicial \"00a1\" do tipo 1 não é um contador de "
            "redução de 1 a 4 algarismos"},
           {[&] { return a.captTxt(5, "1", "abc", "", 0, kId); },
            "CaptTxtDllECF recusada: limite final \"abc\" do tipo 5 não é um COO de 1 a 6 "
            "algarismos"},
           {[&] { return a.captTxt(6, "31/02/2005", "", "", 0, kId); },
            "CaptTxtDllECF recusada: limite inicial \"31/02/2005\" do tipo 6 não é uma data "
            "válida dd/mm/aaaa ou dd/mm/aa"},
           {[&] { return a.captTxt(0, "", "", "", 2, kId); },
            "CaptTxtDllECF recusada: indicador 2 não é 0 (substituir o arquivo) nem 1 "
            "(acrescentar)"},
           {[&] { return a.captBin(3, "d:\\x.txt", kId); },
            "CaptBinDllECF recusada: caminho \"d:\\x.txt\": só o drive c: existe neste "
            "sistema"},
           {[&] { return a.close(0, ""); },
            "CloseDllECF recusada: identificação \"\" não começa por SERIAL"},
       }) {
    int32_t result = 0;
    // The whole captured text is compared, so a second line or any extra output fails the case.
    const std::string err = StderrOf([&] { result = c.call(); });
    // Streaming the expected line as the failure message tells which case went wrong.
    EXPECT_EQ(result, -2) << c.line;
    EXPECT_EQ(err, "drenix: " + c.line + "\n");
  }
  // No refused call left a file in the fixture's folder, not even the captures naming c: paths.
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

// With no port opened, both captures return -1, a failure rather than the -2 refusal of bad
// arguments, while close returns 0.
TEST_F(LibraryTest, WithoutALinkCapturesFailAndCloseHasNothingToDo) {
  EXPECT_EQ(Lib().captBin(3, kMt, kId), -1);
  EXPECT_EQ(Lib().captTxt(0, nullptr, nullptr, nullptr, 0, kId), -1);
  EXPECT_EQ(Lib().close(1, kId), 0);
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

// Port 1 is looked up in the environment variable set below, here a path that doesn't exist. Each
// of the two opens returns -1 and writes one line with the device path and the system's reason.
TEST_F(LibraryTest, APortThatDoesNotExistFailsToOpenNamingTheDeviceAndTheReason) {
  const std::string device = (root_ / "no-such-device").string();
  setenv("CABRIX_COM1", device.c_str(), 1);
  const std::string err = StderrOf([&] {
    EXPECT_EQ(Lib().openPorta(1, 9600, kId), -1);
    EXPECT_EQ(Lib().openEcf(nullptr, 1, 115200, kId), -1);
  });
  const std::string line =
      "drenix: COM1 não pôde ser aberta (" + device + ": Arquivo ou diretório inexistente)\n";
  // Two identical lines: the failure is reported for each call, not only the first.
  EXPECT_EQ(err, line + line);
  // Nothing was left open.
  EXPECT_EQ(Lib().captBin(3, kMt, kId), -1);
  EXPECT_EQ(Lib().close(0, kId), 0);
  // EXPECT failures don't end the test, so this is reached even when a check above fails, and
  // later tests see the variable unset.
  unsetenv("CABRIX_COM1");
}

// The copy loads as its own instance with no serial library beside it: both opens return -5, while
// a capture still returns -1.
TEST_F(LibraryTest, WithoutTheSerialLibraryBesideItEveryOpenSaysSo) {
  // A copy of the library alone in a folder: a second, separate instance.
  fs::copy_file(DRENIX_LIBRARY, root_ / "libdrenix.so");
  Api alone;
  const std::string err = StderrOf([&] {
    alone = LoadApi((root_ / "libdrenix.so").string());
    // A failing ASSERT inside the lambda returns from the lambda only, skipping the calls after
    // it, and the text written so far is still collected.
    ASSERT_NE(alone.openPorta, nullptr);
    EXPECT_EQ(alone.openPorta(1, 9600, kId), -5);
    EXPECT_EQ(alone.openEcf(nullptr, 1, 9600, kId), -5);
    EXPECT_EQ(alone.captBin(3, kMt, kId), -1);
  });
  // The reason, once, naming the file looked for; and the capture says that
  // no port is open.
  EXPECT_NE(err.find((root_ / "libcabrix.so").string()), std::string::npos) << err;
  // find equals rfind only when the phrase occurs once or not at all, so the load failure is
  // reported no more than once across both opens.
  EXPECT_EQ(err.find("could not be loaded"), err.rfind("could not be loaded")) << err;
  EXPECT_NE(err.find("drenix: nenhuma porta aberta"), std::string::npos) << err;
}

}  // namespace
}  // namespace drenix::testing
