// The console the whole way down on Windows: the real window, prnlink.dll and
// cabrix.dll on COM1, the printer emulator at 115200 baud on the other end.
// The same window and send cycle as on Linux; what differs is the port, the
// drive c: of the serial log and the program's folder. Run in order: the
// capture comes last, and console_e2e_under_wine.sh compares its file with
// the Linux capture of the same range from the printer's state afterwards.
#include <gtest/gtest.h>
#include <prnlink.h>
#include <windows.h>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "capture/capture_file_name.h"
#include "commands/registry.h"
#include "file_bytes.h"
#include "form_ecf.h"
#include "link/prnlink_link.h"
#include "log_hex.h"
#include "scripted_link.h"
#include "text/text_rules.h"
#include "velto/cp1252.h"
#include "window_driver.h"

namespace talpex::shell::testing {
namespace {

namespace fs = std::filesystem;

// Where the day's capture is left for the comparison with Linux's.
const fs::path kWork = "c:\\talpex-console";

using velto::test::ReadFile;

class ConsoleUnderWine : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(kWork);
    fs::current_path(kWork);
    form_ = std::make_unique<TFormECF>(link_, dialogs_, FindCommand);
    form_->show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    ui.emplace(*form_);
    ui->get<QRadioButton>("Com1")->setChecked(true);
    ui->get<QRadioButton>("v5")->setChecked(true);  // 115200
    ui->click("Button2");
    ASSERT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(' ').toStdString();
  }
  void TearDown() override {
    ui.reset();
    if (form_) form_->close();  // closes the port
    form_.reset();
  }

  std::string send() {
    ui->send();
    return form_->replyText();
  }

  talpex::PrnLink link_;
  RecordingDialogs dialogs_;
  std::unique_ptr<TFormECF> form_;
  std::optional<WindowDriver> ui;
};

TEST_F(ConsoleUnderWine, TheStatusIsAcceptedAtTheHighestSpeed) {
  ui->select("ESC.23");
  EXPECT_EQ(send().substr(0, 2), ".+") << form_->replyText();
  EXPECT_EQ(ui->sentArea(), QStringLiteral("\x1b.23}"));
}

TEST_F(ConsoleUnderWine, TheTotalsAreDecodedInTheirMemo) {
  ui->select("ESC.27");
  const std::string reply = send();
  ASSERT_EQ(reply.substr(0, 2), ".+") << reply;
  const QStringList totals = ui->get<QPlainTextEdit>("Memo27")->toPlainText().split(u'\n');
  ASSERT_EQ(totals.size(), 19) << totals.join(u'\n').toStdString();
  EXPECT_EQ(totals[0], QStringLiteral("No. do ECF:001"));
  EXPECT_EQ(totals.filter(QRegularExpression(QStringLiteral("^Venda Bruta do dia:\\d+$"))).size(),
            1)
      << totals.join(u'\n').toStdString();
}

TEST_F(ConsoleUnderWine, TheTechnicianPasswordIsMaskedInTheSerialLog) {
  const std::string password = "Senha-Do-Tecnico";
  ui->select("ESC.34");
  ui->fill("EdCGC", "12.345.678/0001-95");
  ui->fill("EdIE", "123.456.789.110");
  ui->fill("EdSenha", QString::fromStdString(password));
  ui->fill("Moeda34", "R$");
  EXPECT_EQ(send().substr(0, 2), ".+") << form_->replyText();

  std::string log;
  for (const auto& file : fs::directory_iterator("c:\\TEMP\\ECF-MFD")) log += ReadFile(file.path());
  ASSERT_NE(log.find(LogHex(".3412.345.678/0001-95")), std::string::npos) << log;
  EXPECT_NE(log.find(LogHex(PadText("R$", 4) + std::string(40, '*') + "}")), std::string::npos)
      << log;
  EXPECT_EQ(log.find(LogHex(password.substr(0, 4))), std::string::npos) << log;
  EXPECT_EQ(log.find(password), std::string::npos) << log;
}

// A coupon sold through the command link the window holds open, then the
// detail tape by COO, mode 4, from the capture page into the day's file.
TEST_F(ConsoleUnderWine, AModeFourCaptureFillsTheDaysFile) {
  std::string messages = "2" + PadText("", 40) + "1" + PadText("", 40) + PadText("", 6 * 41);
  for (const std::string& body : {".17" + PadText("", 20) + "}",
                                  ".01" + std::string("7890000000001") + "0001000" + "000000150" +
                                      "000000000150" + PadText("CAFE", 24) + "F  }",
                                  std::string(".1001000000000150}"), ".12N" + messages + "}"}) {
    char command[1201] = {};
    const std::string text = "\x1b" + body;
    text.copy(command, sizeof command - 1);
    unsigned char reply[256] = {};
    EnviaComando(command, reply);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(reply + 1), 2), ".+") << body;
  }

  const fs::path day = kWork / TodayCaptureFileName();
  fs::remove(day);
  ui->select("SNSN");
  ui->get<QRadioButton>("SN4")->click();
  form_->fields().setText("EdSnIni", "000001");
  form_->fields().setText("EdSnFim", "999999");
  ui->send();
  ASSERT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(' ').toStdString();
  const std::string captured = ReadFile(day);
  EXPECT_NE(captured.find("CAFE"), std::string::npos) << captured;
  EXPECT_EQ(captured.find("\r\r\n"), std::string::npos);
  fs::copy_file(day, kWork / "capture.txt", fs::copy_options::overwrite_existing);
}

}  // namespace
}  // namespace talpex::shell::testing
