// A clean library state for tests of its workings: a fresh link with its
// default settings and a live log lock, a fresh drive folder for the log,
// and every dialog recorded instead of shown.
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

#include "link.h"
#include "log.h"
#include "platform.h"
#include "port.h"
#include "test_folder.h"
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
    // The link as an open one stands, on COM1, with a 1 s wait for the
    // modem lines.
    link_.settings.connectTime = 1;
    link_.settings.logPort = 1;
    link_.log.lock.CreateFree();
    velto::SetDialogHandler(&Dialogs::Handler);
    Dialogs::Take();
  }
  void TearDown() override {
    for (int p = 0; p < kPortCount; ++p) SioClosePort(link_, p);
    velto::SetDialogHandler(nullptr);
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

  velto::test::TestFolder folder_{"cabrix-test"};  // also TMPDIR: the log goes there
  Link link_;
  std::string root_ = folder_.path().string();
};

}  // namespace cabrix::testing
