// A clean library state for tests of its workings: a fresh drive folder for
// the log, default settings, a live log lock, and every dialog recorded
// instead of shown.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "binary_lock.h"
#include "log.h"
#include "platform.h"
#include "port.h"
#include "settings.h"
#include "velto/cp1252.h"
#include "velto/dialog.h"

namespace cabrix::testing {

struct Dialogs {
  static std::mutex& M() {
    static std::mutex m;
    return m;
  }
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }
  static int Handler(const char*, const char* text) {
    std::lock_guard g(M());
    Texts().push_back(velto::Cp1252ToUtf8(text));
    return 1;
  }
  static std::vector<std::string> Take() {
    std::lock_guard g(M());
    auto out = Texts();
    Texts().clear();
    return out;
  }
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/cabrix-test-XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("TMPDIR", root_.c_str(), 1);
    Settings& s = S();
    s.showDialogs = 1;
    s.logMode = 500;
    s.connectTime = 1;
    s.retryLimit = 3;
    s.ackTime = 5;
    s.checkCTS = 1;
    s.checkDSR = 1;
    s.offTime = 0;
    s.offDeadline = 0;
    s.notifyWindow = 0;
    s.openPort = 0;
    s.logPort = 1;
    LogLock().Create();
    LogLock().Release();
    velto::SetDialogHandler(&Dialogs::Handler);
    Dialogs::Take();
    SetLinkIndex(0);
  }
  void TearDown() override {
    for (int p = 0; p < kPortCount; ++p) SioClosePort(p);
    SetDeviceOpener(nullptr);
    velto::SetDialogHandler(nullptr);
    LogLock().Destroy();
    SetLogClockForTests(nullptr);
    std::filesystem::remove_all(root_);
    unsetenv("TMPDIR");
  }

  // The whole log of COM port `port` for today, as UTF-8.
  std::string LogText(int port = 1) const {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::ifstream in(LogFileName(port, tm), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return velto::Cp1252ToUtf8(ss.str());
  }

  std::string root_;
};

}  // namespace cabrix::testing
