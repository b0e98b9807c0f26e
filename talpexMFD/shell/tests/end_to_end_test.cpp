// The whole way down: the real window sends through libprnlink.so and
// libcabrix.so over a pseudo-terminal to the printer emulator, and shows
// what the printer answered.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "commands/registry.h"
#include "form_ecf.h"
#include "link/emulator.h"
#include "printer/printer.h"
#include "prnlink_link.h"
#include "scripted_link.h"

namespace talpex::shell::testing {
namespace {

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The serial library's log goes under the temporary folder: one of our own.
    std::string dir = (std::filesystem::temp_directory_path() / "talpex-e2e-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    folder_ = dir;
    if (const char* tmp = getenv("TMPDIR")) oldTmp_ = tmp;
    setenv("TMPDIR", folder_.c_str(), 1);

    velto::emu::EmulatorOptions options;
    options.linkPath = (folder_ / "COM1").string();
    emulator_ = std::make_unique<velto::emu::Emulator>(
        velto::emu::MakePrinter(velto::emu::PrinterOptions{}), options);
    emulator_->Start();
    setenv("CABRIX_COM1", options.linkPath.c_str(), 1);

    form_ = std::make_unique<TFormECF>(link_, dialogs_, FindCommand);
    form_->show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  void TearDown() override {
    if (form_) form_->close();  // closes the port
    form_.reset();
    if (emulator_) emulator_->Stop();
    unsetenv("CABRIX_COM1");
    if (oldTmp_) {
      setenv("TMPDIR", oldTmp_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    std::filesystem::remove_all(folder_);
  }

  template <class T>
  T* find(const char* name) {
    return form_->findChild<T*>(QString::fromUtf8(name));
  }

  QString sendPage(const char* selector) {
    find<QToolButton>(selector)->click();
    find<QPushButton>("BtEnvia")->click();
    return find<QPlainTextEdit>("MemoResposta")->toPlainText();
  }

  std::filesystem::path folder_;
  std::optional<std::string> oldTmp_;
  std::unique_ptr<velto::emu::Emulator> emulator_;
  PrnLink link_;
  RecordingDialogs dialogs_;
  std::unique_ptr<TFormECF> form_;
};

TEST_F(EndToEnd, TheWindowShowsThePrinterReply) {
  find<QRadioButton>("Com1")->setChecked(true);
  find<QPushButton>("Button2")->click();
  ASSERT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(' ').toStdString();
  ASSERT_TRUE(find<QWidget>("PageControl1")->isVisible());

  // The drawer's state, before and after the command that opens it.
  const QRegularExpression closed(QStringLiteral("^\\.\\+\\d{4}N\\}$"));
  const QRegularExpression open(QStringLiteral("^\\.\\+\\d{4}S\\}$"));
  EXPECT_TRUE(closed.match(sendPage("ESC.22")).hasMatch()) << form_->replyText();
  EXPECT_EQ(find<QPlainTextEdit>("MemoComando")->toPlainText(), QStringLiteral("\x1b.22}"));
  EXPECT_TRUE(sendPage("ESC.21").startsWith(QStringLiteral(".+")));
  EXPECT_TRUE(open.match(sendPage("ESC.22")).hasMatch()) << form_->replyText();
  EXPECT_TRUE(find<QPushButton>("BtEnvia")->isEnabled());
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
    find<QRadioButton>("Com3")->setChecked(true);
    find<QPushButton>("Button2")->click();
    unsetenv("CABRIX_COM3");
    EXPECT_EQ(dialogs_.messages, QStringList{QStringLiteral("Erro na Abertura da Porta!")});
    EXPECT_FALSE(find<QWidget>("PageControl1")->isVisible());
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
  find<QRadioButton>("Com1")->setChecked(true);
  find<QPushButton>("Button2")->click();
  close(holder);
  EXPECT_EQ(dialogs_.messages, QStringList{QStringLiteral("Erro na Abertura da Porta!")});
  EXPECT_FALSE(find<QRadioButton>("Com1")->isChecked());
  EXPECT_EQ(find<QLabel>("LabelPorta")->text(), QStringLiteral(" "));
  EXPECT_EQ(form_->statusText(2), QStringLiteral("COM1 (%1: porta em uso por outro programa)")
                                      .arg(QString::fromStdString((folder_ / "COM1").string())));

  // A port that opens clears the cause.
  find<QPushButton>("Button2")->click();
  EXPECT_TRUE(find<QWidget>("PageControl1")->isVisible());
  EXPECT_EQ(form_->statusText(2), QString());
}

}  // namespace
}  // namespace talpex::shell::testing
