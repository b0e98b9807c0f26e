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

#include <filesystem>
#include <memory>
#include <optional>

#include "composer/registry.h"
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
  setenv("CABRIX_COM3", (folder_ / "no-such-port").c_str(), 1);
  find<QRadioButton>("Com3")->setChecked(true);
  find<QPushButton>("Button2")->click();
  unsetenv("CABRIX_COM3");
  EXPECT_EQ(dialogs_.messages, QStringList{QStringLiteral("Erro na Abertura da Porta!")});
  EXPECT_FALSE(find<QWidget>("PageControl1")->isVisible());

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
}

}  // namespace
}  // namespace talpex::shell::testing
