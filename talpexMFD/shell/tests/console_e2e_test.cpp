// The whole way down: the real window sends through libprnlink.so and
// libcabrix.so over a pseudo-terminal to the printer emulator, and shows
// what the printer answered.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <cstdio>
#include <string>

#include "emulated_console.h"

namespace talpex::shell::testing {
namespace {

class EndToEnd : public EmulatedConsole {
 protected:
  EndToEnd() { opensCom1_ = false; }

  QString sendPage(const char* selector) {
    ui->select(selector);
    ui->click("BtEnvia");
    return ui->get<QPlainTextEdit>("MemoResposta")->toPlainText();
  }
};

TEST_F(EndToEnd, TheWindowShowsThePrinterReply) {
  ui->get<QRadioButton>("Com1")->setChecked(true);
  ui->get<QPushButton>("Button2")->click();
  ASSERT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(' ').toStdString();
  ASSERT_TRUE(ui->get<QWidget>("PageControl1")->isVisible());

  // The drawer's state, before and after the command that opens it.
  const QRegularExpression closed(QStringLiteral("^\\.\\+\\d{4}N\\}$"));
  const QRegularExpression open(QStringLiteral("^\\.\\+\\d{4}S\\}$"));
  EXPECT_TRUE(closed.match(sendPage("ESC.22")).hasMatch()) << form_->replyText();
  EXPECT_EQ(ui->get<QPlainTextEdit>("MemoComando")->toPlainText(), QStringLiteral("\x1b.22}"));
  EXPECT_TRUE(sendPage("ESC.21").startsWith(QStringLiteral(".+")));
  EXPECT_TRUE(open.match(sendPage("ESC.22")).hasMatch()) << form_->replyText();
  EXPECT_TRUE(ui->get<QPushButton>("BtEnvia")->isEnabled());
  EXPECT_TRUE(dialogs_.messages.isEmpty());
}

TEST_F(EndToEnd, APortThatIsMissingOrHeldIsAnOpeningError) {
  // The box keeps its text; the status bar says which device and why.
  // (Tests run as root, who may open any file: a missing path and a file
  // that is no serial device are what nobody can open as a port.)
  const std::string plain = (folder_ / "not-a-port").string();
  {
    std::FILE* f = std::fopen(plain.c_str(), "w");
    std::fclose(f);
  }
  const struct {
    std::string device;
    QString cause;
  } cases[] = {
      {(folder_ / "no-such-port").string(), QStringLiteral("Arquivo ou diretório inexistente")},
      {plain, QStringLiteral("não é uma porta serial")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    dialogs_.messages.clear();
    setenv("CABRIX_COM3", c.device.c_str(), 1);
    ui->get<QRadioButton>("Com3")->setChecked(true);
    ui->get<QPushButton>("Button2")->click();
    unsetenv("CABRIX_COM3");
    EXPECT_EQ(dialogs_.messages, QStringList{QStringLiteral("Erro na Abertura da Porta!")});
    EXPECT_FALSE(ui->get<QWidget>("PageControl1")->isVisible());
    const QString status = form_->statusText(2);
    EXPECT_TRUE(status.startsWith(
        QStringLiteral("COM3 (%1: %2").arg(QString::fromStdString(c.device), c.cause)))
        << status.toStdString();
  }

  // Another program holds the emulator's line.
  dialogs_.messages.clear();
  const int holder = open(emulator_->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  ui->get<QRadioButton>("Com1")->setChecked(true);
  ui->get<QPushButton>("Button2")->click();
  close(holder);
  EXPECT_EQ(dialogs_.messages, QStringList{QStringLiteral("Erro na Abertura da Porta!")});
  EXPECT_FALSE(ui->get<QRadioButton>("Com1")->isChecked());
  EXPECT_EQ(ui->get<QLabel>("LabelPorta")->text(), QStringLiteral(" "));
  EXPECT_EQ(form_->statusText(2), QStringLiteral("COM1 (%1: porta em uso por outro programa)")
                                      .arg(QString::fromStdString((folder_ / "COM1").string())));

  // A port that opens clears the cause.
  ui->get<QPushButton>("Button2")->click();
  EXPECT_TRUE(ui->get<QWidget>("PageControl1")->isVisible());
  EXPECT_EQ(form_->statusText(2), QString());
}

}  // namespace
}  // namespace talpex::shell::testing
