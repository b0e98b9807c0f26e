// The real window over a scripted link with port 1 open, driven as an
// operator drives it; what reached the link and the boxes shown are taken
// as they come.
#pragma once

#include <gtest/gtest.h>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "scripted_link.h"
#include "window_driver.h"

namespace talpex::shell::testing {

class OpenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    console.start();
    console.open();
    ui.emplace(*console.form);
  }
  // What the link received since the last call.
  std::vector<std::string> takeSent() {
    std::vector<std::string> out = console.link.sent();
    console.link.calls.clear();
    return out;
  }
  // The boxes shown since the last call.
  QStringList takeMessages() {
    QStringList out = console.dialogs.messages;
    console.dialogs.messages.clear();
    return out;
  }

  Console console;
  std::optional<WindowDriver> ui;
};

}  // namespace talpex::shell::testing
