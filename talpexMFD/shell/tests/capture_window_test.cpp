// The media capture through the real window over a scripted printer: the
// capture page, its view, the day's file, the save dialog, "&Cancelar", the
// printer's and the file's errors, the hand-over from ESC.15 and ESC.16, and
// what the window refuses while a run goes on.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "capture/capture_file_name.h"
#include "capture_view.h"
#include "scripted_link.h"

namespace talpex::shell::testing {
namespace {

namespace fs = std::filesystem;

const std::string kContinue = "\x1b.++}";
const std::string kInterrupt = "\x1b.41N}";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class CaptureWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The capture file goes to the current folder: one of our own.
    std::string dir = (fs::temp_directory_path() / "talpex-capture-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    folder_ = dir;
    home_ = fs::current_path();
    fs::current_path(folder_);
    console.start();
    console.open();
  }
  void TearDown() override {
    console.form.reset();
    fs::current_path(home_);
    fs::remove_all(folder_);
  }

  void send() { console.find<QPushButton>("BtEnvia")->click(); }
  bool shown(const char* name) { return console.find<QWidget>(name)->isVisible(); }
  QString view() { return console.find<QPlainTextEdit>("Memosn")->toPlainText(); }
  QString reply() { return console.find<QPlainTextEdit>("MemoResposta")->toPlainText(); }
  fs::path capturePath() const { return folder_ / TodayCaptureFileName(); }
  std::string captureFile() const { return ReadFile(capturePath()); }

  // Runs `action` when the window next handles its events after the nth
  // exchange with the printer: between two blocks of a run.
  void betweenBlocks(std::size_t afterSends, std::function<void()> action) {
    console.link.duringSend = [this, afterSends, action] {
      if (console.link.sent().size() == afterSends) {
        QTimer::singleShot(0, console.form.get(), action);
      }
    };
  }

  fs::path folder_;
  fs::path home_;
  Console console;
};

TEST_F(CaptureWindowTest, ARunFillsTheDaysFileAndTheViewAndOffersToSaveIt) {
  console.select("SNSN");
  const fs::path saved = folder_ / "leitura de hoje, João.txt";
  console.dialogs.saveAs = QString::fromStdString(saved.string());
  console.link.replies = {".+0001LEITURA X}", ".+0002LINHA \xC7}", ".]}"};
  send();

  EXPECT_EQ(console.link.sent(), (std::vector<std::string>{"\x1b.13#}", kContinue, kContinue}));
  EXPECT_EQ(captureFile(), "   LEITURA X\r\n   LINHA \xC7\r\n");
  EXPECT_EQ(ReadFile(saved), "   LEITURA X\r\n   LINHA \xC7\r\n");
  EXPECT_EQ(view(), QStringLiteral("   LEITURA X\n   LINHA Ç"));
  EXPECT_EQ(console.form->commandText(), "\x1b.13#}");
  EXPECT_EQ(console.find<QPlainTextEdit>("MemoComando")->toPlainText(),
            QStringLiteral("\x1b.13#}"));
  EXPECT_EQ(reply(), QStringLiteral("   LINHA Ç"));
  EXPECT_EQ(console.form->statusText(2), QStringLiteral("Captura: 2 blocos, 26 bytes"));
  // The capture view in place of the selection, the way back under it.
  EXPECT_FALSE(shown("Panelsn"));
  EXPECT_TRUE(shown("Memosn"));
  EXPECT_TRUE(shown("BtVolta"));
  EXPECT_TRUE(console.dialogs.messages.isEmpty());
  EXPECT_TRUE(console.find<QPushButton>("BtEnvia")->isEnabled());
  EXPECT_EQ(console.form->cursor().shape(), Qt::ArrowCursor);

  console.find<QPushButton>("BtVolta")->click();
  EXPECT_TRUE(shown("Panelsn"));
  EXPECT_FALSE(shown("Memosn"));
  EXPECT_FALSE(shown("BtVolta"));
  EXPECT_TRUE(view().isEmpty());
}

TEST_F(CaptureWindowTest, WhileARunGoesOnTheWindowShowsItAndOnlyCancelActs) {
  console.select("SNSN");
  console.link.replies = {".+0001A}", ".+0002B}", ".+0003C}", ".]}"};
  struct {
    QString view, status;
    bool send = true, pages = true, open = true, about = true, exit = true, cancel = false;
    bool closed = true;
    std::size_t sentAfterSecondSend = 0;
  } during;
  betweenBlocks(2, [&] {
    during.view = view();
    during.status = console.form->statusText(2);
    during.send = console.find<QPushButton>("BtEnvia")->isEnabled();
    during.pages = console.find<QToolButton>("ESC.01")->isEnabled();
    during.open = console.find<QPushButton>("Button2")->isEnabled();
    during.about = console.find<QWidget>("BtVelto")->isEnabled();
    during.exit = console.find<QWidget>("BtSair")->isEnabled();
    during.cancel = console.find<QPushButton>("BtCancela")->isEnabled();
    during.closed = !console.form->close();  // refused: the window stays
    during.closed = !console.form->isVisible();
    console.form->BtEnviaClick();  // a second send starts nothing
    during.sentAfterSecondSend = console.link.sent().size();
  });
  send();

  EXPECT_EQ(during.view, QStringLiteral("   A\n   B"));
  EXPECT_EQ(during.status, QStringLiteral("Captura: 2 blocos, 12 bytes"));
  EXPECT_FALSE(during.send);
  EXPECT_FALSE(during.pages);
  EXPECT_FALSE(during.open);
  EXPECT_FALSE(during.about);
  EXPECT_FALSE(during.exit);
  EXPECT_TRUE(during.cancel);
  EXPECT_FALSE(during.closed);
  EXPECT_EQ(during.sentAfterSecondSend, 2u);
  EXPECT_EQ(console.dialogs.messages.size(), 1);  // why the window did not close

  // All back once the run has ended.
  EXPECT_EQ(captureFile(), "   A\r\n   B\r\n   C\r\n");
  EXPECT_TRUE(console.find<QPushButton>("BtEnvia")->isEnabled());
  EXPECT_TRUE(console.find<QToolButton>("ESC.01")->isEnabled());
  EXPECT_TRUE(console.find<QPushButton>("Button2")->isEnabled());
  EXPECT_TRUE(console.find<QWidget>("BtVelto")->isEnabled());
  EXPECT_TRUE(console.find<QWidget>("BtSair")->isEnabled());
  EXPECT_FALSE(console.form->capture().running());
}

TEST_F(CaptureWindowTest, CancelStopsTheRunAfterItsNextBlock) {
  console.select("SNSN");
  console.link.replies = {".+0001A}", ".+0002B}", ".+0003C}", ".+0004D}"};
  betweenBlocks(2, [&] { console.find<QPushButton>("BtCancela")->click(); });
  send();  // the save dialog is cancelled: saveAs is empty

  // C came after the cancel: neither written nor shown. The capture page
  // sends nothing to the printer of its own.
  EXPECT_EQ(console.link.sent(), (std::vector<std::string>{"\x1b.13#}", kContinue, kContinue}));
  EXPECT_EQ(captureFile(), "   A\r\n   B\r\n");
  EXPECT_EQ(view(), QStringLiteral("   A\n   B"));
  EXPECT_TRUE(console.form->statusText(2).isEmpty());
  EXPECT_TRUE(console.form->state().captureCancelled);
  EXPECT_TRUE(console.dialogs.messages.isEmpty());
  EXPECT_TRUE(shown("BtVolta"));
  // Nothing was saved but the day's capture file.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);

  // The next run starts afresh.
  console.link.replies = {".+0001E}", ".]}"};
  send();
  EXPECT_EQ(captureFile(), "   E\r\n");
  EXPECT_FALSE(console.form->state().captureCancelled);
}

TEST_F(CaptureWindowTest, ARefusedFirstCommandLeavesNoFileAndAnEmptyPage) {
  console.select("SNSN");
  console.find<QRadioButton>("SN2")->click();
  console.form->fields().setText("EdSnIni", "0050");
  console.form->fields().setText("EdSnFim", "0060");
  console.link.replies = {".-0026Nenhum dado na faixa solicitada}"};
  send();

  EXPECT_EQ(console.link.sent(), (std::vector<std::string>{"\x1b.1500500060#N}", kInterrupt}));
  EXPECT_EQ(console.dialogs.messages, QStringList{QStringLiteral("Erro na Impressora")});
  EXPECT_EQ(reply(), QStringLiteral("   Nenhum dado na faixa solicitada"));
  EXPECT_FALSE(fs::exists(capturePath()));
  EXPECT_FALSE(shown("Panelsn"));
  EXPECT_FALSE(shown("Memosn"));
  EXPECT_FALSE(shown("BtVolta"));
  EXPECT_EQ(console.form->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(console.find<QPushButton>("BtEnvia")->isEnabled());

  // Another page and back: the selection again.
  console.select("ESC.01");
  console.select("SNSN");
  EXPECT_TRUE(shown("Panelsn"));
}

TEST_F(CaptureWindowTest, ARefusalDuringTheRunKeepsWhatCameBefore) {
  console.select("SNSN");
  console.link.replies = {".+0001A}", ".+0002B}", ".-0036Erro de grava\xE7\xE3o}"};
  send();
  EXPECT_EQ(console.link.sent(),
            (std::vector<std::string>{"\x1b.13#}", kContinue, kContinue, kInterrupt}));
  EXPECT_EQ(console.dialogs.messages, QStringList{QStringLiteral("Erro na Impressora")});
  EXPECT_EQ(captureFile(), "   A\r\n   B\r\n");
  EXPECT_EQ(reply(), QStringLiteral("   B\n   Erro de gravação"));
  EXPECT_TRUE(shown("BtVolta"));
  EXPECT_EQ(console.form->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CaptureWindowTest, ACaptureFileThatCannotBeCreatedEndsTheRunAndTheWindowStaysUsable) {
  console.select("SNSN");
  fs::create_directory(capturePath());  // the day's name is taken by a folder
  console.dialogs.saveAs = QString::fromStdString(folder_.string());  // and so is the saved view's
  console.link.replies = {".+0001A}", ".+0002B}"};
  send();

  // The printer is left in no reading: it is interrupted.
  EXPECT_EQ(console.link.sent(), (std::vector<std::string>{"\x1b.13#}", kInterrupt}));
  const QString notADirectory = QString::fromStdString(std::generic_category().message(EISDIR));
  EXPECT_EQ(console.dialogs.messages,
            (QStringList{QString::fromStdString(TodayCaptureFileName()) + ": " + notADirectory,
                         QString::fromStdString(folder_.string()) + ": " + notADirectory}));
  EXPECT_EQ(view(), QStringLiteral("   A"));  // what came is still shown
  EXPECT_TRUE(shown("BtVolta"));
  EXPECT_EQ(console.form->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(console.find<QPushButton>("BtEnvia")->isEnabled());

  fs::remove(capturePath());
  console.dialogs.messages.clear();
  console.dialogs.saveAs.clear();
  console.link.replies = {".+0001X}", ".]}"};
  send();
  EXPECT_EQ(captureFile(), "   X\r\n");
  EXPECT_TRUE(console.dialogs.messages.isEmpty());
}

TEST_F(CaptureWindowTest, RangeFieldsFollowTheChosenReading) {
  console.select("SNSN");
  auto& f = console.form->fields();
  // The focus leaving the page hides the way back (TabSheetsExit).
  f.setVisible("BtVolta", true);
  f.focus("EdSnIni");
  f.focus("LinhaQX");
  EXPECT_FALSE(shown("BtVolta"));

  console.find<QRadioButton>("SN4")->click();
  f.focus("EdSnIni");
  EXPECT_EQ(f.text("EdSnIni"), "000001");
  EXPECT_EQ(f.text("EdSnFim"), "999999");
  f.setText("EdSnIni", "12");
  f.setText("EdSnFim", "345");
  f.focus("EdSnFim");
  f.focus("LinhaQX");
  console.link.replies = {".]}", ".]}"};
  send();
  EXPECT_EQ(console.link.sent()[0], "\x1b.55000012000345#}");
  EXPECT_EQ(captureFile(), ".]}\r\n");  // the end reply to the first command is written

  // Another reading empties the range; the dates of today come on entering.
  console.find<QPushButton>("BtVolta")->click();
  console.find<QRadioButton>("SN5")->click();
  EXPECT_EQ(f.text("EdSnIni"), "");
  f.focus("EdSnFim");
  const std::string today = f.text("EdSnFim");
  EXPECT_EQ(f.text("EdSnIni"), today);
  ASSERT_EQ(today.size(), 8u);
  console.link.calls.clear();
  console.link.replies = {".]}", ".]}"};
  send();
  EXPECT_EQ(console.link.sent()[0], "\x1b.56" + today.substr(0, 2) + today.substr(3, 2) +
                                        today.substr(6, 2) + today.substr(0, 2) +
                                        today.substr(3, 2) + today.substr(6, 2) + "#}");
}

TEST_F(CaptureWindowTest, OnLineReadingsOfEsc15And16HandTheirRangeToTheCapture) {
  auto& f = console.form->fields();
  // The range field keeps the date mask of its last reading...
  console.select("SNSN");
  console.find<QRadioButton>("SN3")->click();
  f.focus("EdSnIni");
  f.focus("LinhaQX");

  // ...which does not bend the reduction range of ESC.15.
  console.select("ESC.15");
  console.find<QCheckBox>("CB_OnLine15")->setChecked(true);
  console.find<QCheckBox>("CB_Sim15")->setChecked(true);
  f.setText("EdRedIni", "0001");
  f.setText("EdRedFim", "0010");
  console.link.replies = {".+0001A}", ".]}"};
  send();
  EXPECT_EQ(console.link.sent(), (std::vector<std::string>{"\x1b.1500010010#S}", kContinue}));
  EXPECT_EQ(f.text("EdSnIni"), "0001");
  EXPECT_EQ(f.text("EdSnFim"), "0010");
  EXPECT_EQ(captureFile(), "   A\r\n");
  // The capture view shows over the page the reading came from.
  EXPECT_EQ(console.form->commandNumber(), QStringLiteral("15"));
  EXPECT_TRUE(shown("Memosn"));
  EXPECT_TRUE(console.find<QPushButton>("BtEnvia")->isEnabled());

  // ESC.16, cancelled: the printer's reading is interrupted as well.
  console.select("ESC.16");
  EXPECT_FALSE(shown("Memosn"));
  console.find<QCheckBox>("cb_Online16")->setChecked(true);
  f.setText("EdDataIni", "01/02/24");
  f.setText("EdDataFim", "29/02/24");
  console.link.calls.clear();
  console.link.replies = {".+0001A}", ".+0002B}", ".+0003}", ".+0003C}"};
  betweenBlocks(2, [&] { console.find<QPushButton>("BtCancela")->click(); });
  send();
  EXPECT_EQ(console.link.sent(),
            (std::vector<std::string>{"\x1b.16010224290224# }", kContinue, kInterrupt, kContinue}));
  EXPECT_EQ(console.dialogs.messages, QStringList{QStringLiteral("Operação Cancelada")});
  EXPECT_EQ(captureFile(), "   A\r\n   B\r\n");
  EXPECT_EQ(f.text("EdSnIni"), "01/02/24");
}

}  // namespace
}  // namespace talpex::shell::testing
