// The whole way down, for the end-to-end tests: the real window sends
// through libprnlink.so and libcabrix.so over a pseudo-terminal to the
// printer emulator, with port 1 open unless the fixture says otherwise. The
// emulator does not pace its line, and it prints onto a paper file the tests
// can read.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "commands/registry.h"
#include "commands/report_commands.h"
#include "file_bytes.h"
#include "form_ecf.h"
#include "link/emulator.h"
#include "link/prnlink_link.h"
#include "printer/printer.h"
#include "scripted_link.h"
#include "test_folder.h"
#include "window_driver.h"

namespace talpex::shell::testing {

// The console's pages; the readings these tests read back with (ESC.18,
// ESC.27, ESC.29) get their composers where the page table does not give
// them yet.
inline const CommandPage* PagesWithReadings(int number) {
  const CommandPage* page = FindCommand(number);
  if (page == nullptr || page->compose != nullptr) return page;
  static const std::map<int, ComposeFn> kReadings = {
      {18, Compose18}, {27, Compose27}, {29, Compose29}};
  static std::map<int, CommandPage> wired;
  const auto reading = kReadings.find(number);
  if (reading == kReadings.end()) return page;
  auto [it, fresh] = wired.try_emplace(number, *page);
  it->second.compose = reading->second;
  return &it->second;
}

class EmulatedConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    velto::emu::PrinterOptions printer;
    printer.paperPath = (folder_ / "paper.txt").string();
    velto::emu::EmulatorOptions options;
    options.linkPath = (folder_ / "COM1").string();
    options.pace = false;
    emulator_ = std::make_unique<velto::emu::Emulator>(velto::emu::MakePrinter(printer), options);
    emulator_->Start();
    setenv("CABRIX_COM1", options.linkPath.c_str(), 1);

    form_ = std::make_unique<TFormECF>(link_, dialogs_, PagesWithReadings);
    form_->show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    ui.emplace(*form_);
    if (!opensCom1_) return;
    ui->get<QRadioButton>("Com1")->setChecked(true);
    ui->click("Button2");
    ASSERT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(' ').toStdString();
  }

  void TearDown() override {
    ui.reset();
    if (form_) form_->close();  // closes the port
    form_.reset();
    if (emulator_) emulator_->Stop();
    unsetenv("CABRIX_COM1");
  }

  // Presses "&Enviar" and gives the printer's reply (Windows-1252).
  std::string send() {
    ui->send();
    EXPECT_EQ(ui->replyArea(), QString::fromStdString(velto::Cp1252ToUtf8(form_->replyText())));
    return form_->replyText();
  }

  // Everything the printer has printed so far (UTF-8).
  std::string paper() const { return velto::test::ReadFile(folder_ / "paper.txt"); }

  // Everything the serial library has logged so far, all files together.
  std::string serialLog() const {
    std::string all;
    const auto dir = folder_ / "TEMP" / "ECF-MFD";
    if (!std::filesystem::exists(dir)) return all;
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
      all += velto::test::ReadFile(file.path());
    }
    return all;
  }

  bool opensCom1_ = true;  // a fixture that tests the opening itself sets it false
  // The serial library's log goes under the temporary folder: one of our own.
  velto::test::TestFolder tmp_{"talpex-e2e"};
  std::filesystem::path folder_ = tmp_.path();
  std::unique_ptr<velto::emu::Emulator> emulator_;
  PrnLink link_;
  RecordingDialogs dialogs_;
  std::unique_ptr<TFormECF> form_;
  std::optional<WindowDriver> ui;
};

}  // namespace talpex::shell::testing
