// The exported calls where no printer is needed to show what they do.
#include <fcntl.h>

#include "library_fixture.h"

namespace drenix::testing {
namespace {

constexpr const char* kId = "serial";
constexpr const char* kMt = "c:\\TEMP2\\SUB1\\SUB2\\MT.BIN";

// Standard error of this process, caught while a piece of code runs.
std::string StderrOf(const std::function<void()>& run) {
  std::fflush(stderr);
  char tmpl[] = "/tmp/drenix-err-XXXXXX";
  const int file = mkstemp(tmpl);
  const int saved = dup(2);
  dup2(file, 2);
  run();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);
  const std::string text = ReadFile(tmpl);
  unlink(tmpl);
  return text;
}

TEST_F(LibraryTest, BadArgumentsAreRefusedBeforeAnythingHappens) {
  struct Case {
    const char* what;
    std::function<int32_t()> call;
  };
  const Api& a = Lib();
  for (const Case& c : std::vector<Case>{
           {"no identification", [&] { return a.openPorta(1, 9600, nullptr); }},
           {"short identification", [&] { return a.openPorta(1, 9600, "SERIA"); }},
           {"other identification", [&] { return a.openEcf(nullptr, 1, 9600, "xserial"); }},
           {"port 0", [&] { return a.openPorta(0, 9600, kId); }},
           {"port 17", [&] { return a.openEcf(nullptr, 17, 9600, kId); }},
           {"speed 4800", [&] { return a.openPorta(1, 4800, kId); }},
           {"binary type 5", [&] { return a.captBin(5, kMt, kId); }},
           {"binary type -1", [&] { return a.captBin(-1, "", kId); }},
           {"binary, bad identification", [&] { return a.captBin(3, kMt, "SERIAx"); }},
           {"text type 8", [&] { return a.captTxt(8, "", "", "", 0, kId); }},
           {"text, bad limit", [&] { return a.captTxt(1, "00a1", "0019", "", 0, kId); }},
           {"text, bad date", [&] { return a.captTxt(6, "31/04/2005", "", "", 0, kId); }},
           {"text flag 2", [&] { return a.captTxt(0, "", "", "", 2, kId); }},
           {"drive d:", [&] { return a.captBin(3, "d:\\MT.BIN", kId); }},
           {"close, bad identification", [&] { return a.close(0, ""); }},
       }) {
    EXPECT_EQ(c.call(), -2) << c.what;
  }
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(LibraryTest, WithoutALinkCapturesFailAndCloseHasNothingToDo) {
  EXPECT_EQ(Lib().captBin(3, kMt, kId), -1);
  EXPECT_EQ(Lib().captTxt(0, nullptr, nullptr, nullptr, 0, kId), -1);
  EXPECT_EQ(Lib().close(1, kId), 0);
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

TEST_F(LibraryTest, APortThatDoesNotExistFailsToOpen) {
  setenv("CABRIX_COM1", (root_ / "no-such-device").c_str(), 1);
  EXPECT_EQ(Lib().openPorta(1, 9600, kId), -1);
  EXPECT_EQ(Lib().openEcf(nullptr, 1, 115200, kId), -1);
  // Nothing was left open.
  EXPECT_EQ(Lib().captBin(3, kMt, kId), -1);
  EXPECT_EQ(Lib().close(0, kId), 0);
  unsetenv("CABRIX_COM1");
}

TEST_F(LibraryTest, WithoutTheSerialLibraryBesideItEveryOpenSaysSo) {
  // A copy of the library alone in a folder: a second, separate instance.
  fs::copy_file(DRENIX_LIBRARY, root_ / "libdrenix.so");
  Api alone;
  const std::string err = StderrOf([&] {
    alone = LoadApi((root_ / "libdrenix.so").string());
    ASSERT_NE(alone.openPorta, nullptr);
    EXPECT_EQ(alone.openPorta(1, 9600, kId), -5);
    EXPECT_EQ(alone.openEcf(nullptr, 1, 9600, kId), -5);
    EXPECT_EQ(alone.captBin(3, kMt, kId), -1);
  });
  // The reason, once, naming the file looked for; and the capture says that
  // no port is open.
  EXPECT_NE(err.find((root_ / "libcabrix.so").string()), std::string::npos) << err;
  EXPECT_EQ(err.find("could not be loaded"), err.rfind("could not be loaded")) << err;
  EXPECT_NE(err.find("drenix: nenhuma porta aberta"), std::string::npos) << err;
}

}  // namespace
}  // namespace drenix::testing
