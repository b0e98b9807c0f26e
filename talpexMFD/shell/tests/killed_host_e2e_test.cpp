// The console opens the port after another program was killed in the
// middle of a capture, the printer still in its reading: each reply the
// window shows is the printer's own answer to that very command. The real
// window through libprnlink.so and libcabrix.so over a pseudo-terminal to
// the printer emulator at the line's pace; the killed program is talpex.
#include <signal.h>
#include <stdlib.h>
#include <QApplication>
#include <QRadioButton>
#include <QTest>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "commands/registry.h"
#include "form_ecf.h"
#include "link/emulator.h"
#include "link/prnlink_link.h"
#include "scripted_link.h"
#include "tape_state.h"
#include "test_folder.h"
#include "watched_printer.h"
#include "window_driver.h"

namespace talpex::shell::testing {
namespace {

using namespace std::chrono_literals;
using talpex::testing::WatchedPrinter;
using velto::test::ChildProcess;

TEST(KilledHostConsole, TheWindowShowsEachCommandsOwnReply) {
  velto::test::TestFolder folder{"talpex-console-killed-host"};
  const std::string link = (folder.path() / "COM1").string();
  auto watched = std::make_unique<WatchedPrinter>(velto::test::SequencePrinter(8));
  WatchedPrinter& printer = *watched;
  velto::emu::EmulatorOptions options;
  options.linkPath = link;
  options.baud = 115200;
  options.pace = true;
  velto::emu::Emulator emulator(std::move(watched), options);
  emulator.Start();
  setenv("CABRIX_COM1", link.c_str(), 1);

  std::random_device seeds;
  const unsigned seed = seeds();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    printer.ForgetBlocks();
    {
      ChildProcess::Options o;
      o.args = {TALPEX_PROGRAM,
                "--baud",
                "115200",
                "capture",
                "4",
                "-o",
                (folder.path() / "tape.txt").string()};
      o.errorFile = (folder.path() / "talpex.err").string();
      ChildProcess capture(o);
      ASSERT_TRUE(printer.WaitBlocks(std::uniform_int_distribution(1, 6)(random)));
      std::this_thread::sleep_for(
          std::chrono::microseconds(std::uniform_int_distribution(0, 6000)(random)));
      capture.Signal(SIGKILL);
      capture.Wait(60s);
    }

    // A console started now: "&ABRIR" on COM1 at 115200.
    PrnLink prnlink;
    RecordingDialogs dialogs;
    TFormECF form(prnlink, dialogs, FindCommand);
    form.show();
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    WindowDriver ui(form);
    ui.get<QRadioButton>("Com1")->setChecked(true);
    ui.get<QRadioButton>("v5")->setChecked(true);
    ui.click("Button2");
    ASSERT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(' ').toStdString();

    // The status, a command the printer refuses, the status again.
    for (const char* page : {"ESC.23", "ESC.25", "ESC.23"}) {
      SCOPED_TRACE(page);
      ui.select(page);
      ui.send();
      const std::vector<std::string> commands = printer.commands();
      const std::vector<std::string> replies = printer.replies();
      ASSERT_EQ(commands.size(), replies.size());
      EXPECT_EQ(commands.back(), std::string("\x1b.") + (page + 4) + "}");
      EXPECT_EQ(form.replyText(), replies.back());
      EXPECT_EQ(form.replyText().starts_with(".-0031"), std::string(page) == "ESC.25")
          << form.replyText();
    }
    form.close();  // the port is closed for the next program
    if (::testing::Test::HasFailure()) break;
  }
  emulator.Stop();
  unsetenv("CABRIX_COM1");
}

}  // namespace
}  // namespace talpex::shell::testing
