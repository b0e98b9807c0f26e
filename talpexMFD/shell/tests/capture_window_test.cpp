// The media capture through the real window over a scripted printer: the
// capture page, its view, the day's file, the save dialog, "&Cancelar", the
// printer's and the file's errors, the hand-over from ESC.15 and ESC.16, and
// what the window refuses while a run goes on.
#include <gtest/gtest.h>
#include <malloc.h>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "capture/capture_file_name.h"
#include "capture_view.h"
#include "file_bytes.h"
#include "scripted_link.h"
#include "test_folder.h"
#include "velto/cp1252.h"
#include "velto/system_error.h"

namespace talpex::shell::testing {
namespace {

namespace fs = std::filesystem;

// A sanitizer slows the window's work several times over and keeps freed
// memory aside, so the bounds on time and memory are read with that in mind.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderSanitizer = true;
#else
constexpr bool kUnderSanitizer = false;
#endif

const std::string kContinue = "\x1b.++}";
const std::string kInterrupt = "\x1b.41N}";

// Bytes the process holds allocated on its heap right now. Live allocations,
// not resident pages: what the allocator keeps cached in its per-thread
// arenas comes and goes with the machine's load and says nothing of what the
// window keeps.
std::size_t HeapBytes() {
#ifdef _WIN32
  std::size_t used = 0;
  _HEAPINFO entry{};
  while (_heapwalk(&entry) == _HEAPOK) {
    if (entry._useflag == _USEDENTRY) used += entry._size;
  }
  return used;
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

// The nth block of a long reading: a data part of 125 characters, so that
// the block is the longest one the view gets (128 with its three spaces).
std::string LongBlockData(int n) {
  char number[16];
  std::snprintf(number, sizeof number, "%08d ", n);
  std::string data = number + std::string("LINHA \xC7 ");
  data.append(125 - data.size(), static_cast<char>('A' + n % 26));
  return data;
}

using velto::test::ReadFile;

class CaptureWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The capture file goes to the current folder: one of our own.
    folder_ = testFolder_.path();
    home_ = fs::current_path();
    fs::current_path(folder_);
    console.start();
    console.open();
  }
  void TearDown() override {
    console.form.reset();
    fs::current_path(home_);
  }

  void send() { console.find<QPushButton>("BtEnvia")->click(); }
  bool shown(const char* name) { return console.find<QWidget>(name)->isVisible(); }
  QString view() { return console.find<QPlainTextEdit>("Memosn")->toPlainText(); }
  QString reply() { return console.find<QPlainTextEdit>("MemoResposta")->toPlainText(); }
  fs::path capturePath() const { return folder_ / TodayCaptureFileName(); }
  std::string captureFile() const { return ReadFile(capturePath()); }

  // Runs `action` on the window's thread between two blocks of a run: once
  // the nth exchange with the printer has been handled, while the window
  // waits for the reply to the next one (the printer link answers on a
  // thread of its own, the window handles its events meanwhile).
  void betweenBlocks(std::size_t afterSends, std::function<void()> action) {
    console.link.duringSend = [this, afterSends, action] {
      if (console.link.sent().size() == afterSends + 1) {
        QTimer::singleShot(0, console.form.get(), action);
      }
    };
  }

  velto::test::TestFolder testFolder_{"talpex-capture"};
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

// A block holding the five bytes Windows-1252 leaves undefined reaches the
// day's file and the saved copy byte for byte; the view shows them as their
// C1 controls and the rest of the line as it is.
TEST_F(CaptureWindowTest, EveryByteOfABlockReachesTheFileTheViewAndTheSavedCopy) {
  console.select("SNSN");
  const fs::path saved = folder_ / "leitura.txt";
  console.dialogs.saveAs = QString::fromStdString(saved.string());
  console.link.replies = {".+0001A\x81\x8D\x8F\x90\x9D\xC7Z}", ".]}"};
  send();
  const std::string line = "   A\x81\x8D\x8F\x90\x9D\xC7Z\r\n";
  EXPECT_EQ(captureFile(), line);
  EXPECT_EQ(ReadFile(saved), line);
  EXPECT_EQ(view(), QStringLiteral("   A\u0081\u008D\u008F\u0090\u009DÇZ"));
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
    // The view catches up a few times a second, not at every block: wait
    // for it, the run standing still meanwhile.
    QElapsedTimer waited;
    waited.start();
    while (view() != QStringLiteral("   A\n   B") && waited.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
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
    const std::size_t sentBefore = console.link.sent().size();
    console.form->BtEnviaClick();  // a second send starts nothing
    during.sentAfterSecondSend = console.link.sent().size() - sentBefore;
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
  EXPECT_EQ(during.sentAfterSecondSend, 0u);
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

  // The next run starts afresh (reopening the port first waits for the
  // exchange the cancelled run no longer waited for).
  console.open();
  console.link.replies = {".+0001E}", ".]}"};
  send();
  EXPECT_EQ(captureFile(), "   E\r\n");
  EXPECT_FALSE(console.form->state().captureCancelled);
}

// A printer that falls silent in the middle of a capture (or before its
// first block): while the block is awaited the window keeps handling its
// events - a timer keeps firing - and "&Cancelar" ends the run within a
// tenth of a second, every block received kept in the day's file.
TEST_F(CaptureWindowTest, ASilentPrinterLeavesTheWindowAnsweringAndCancelActsAtOnce) {
  // The tenth of a second is the plain build's; under a sanitizer the window's
  // own work on the click (closing the file, the message) runs several times
  // slower, and there the bound only catches a window that waits for the link.
  constexpr double kCancelBoundMs = kUnderSanitizer ? 400.0 : 100.0;
  struct Case {
    std::size_t silentExchange;  // the exchange the printer does not answer
    bool file;
    std::string content;
  };
  const Case cases[] = {{1, false, ""}, {3, true, "   A\r\n   B\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.silentExchange);
    console.select("SNSN");
    console.link.calls.clear();
    console.dialogs.messages.clear();
    console.link.replies = {".+0001A}", ".+0002B}"};
    if (c.silentExchange == 1) console.link.replies.clear();

    QTimer ping;
    ping.setInterval(5);
    int pings = 0;
    QElapsedTimer clock;
    qint64 cancelledAt = -1;
    QObject::connect(&ping, &QTimer::timeout, [&] {
      if (++pings < 10) return;
      ping.stop();
      cancelledAt = clock.nsecsElapsed();
      console.find<QPushButton>("BtCancela")->click();
    });
    // The silent exchange starts the pings once the window waits for it and
    // holds its reply until the test lets it go - or, so that a window that
    // cannot stop waiting still ends the test, until three seconds have
    // passed, when the printer's link gives up as prnlink does.
    std::mutex mutex;
    std::condition_variable letGo;
    bool free = false;
    console.link.duringSend = [&] {
      if (console.link.sent().size() != c.silentExchange) return;
      QTimer::singleShot(0, &ping, [&] { ping.start(); });
      std::unique_lock lock(mutex);
      letGo.wait_for(lock, std::chrono::seconds(3), [&] { return free; });
      console.link.replies.assign(1, ".-COM1 sem resposta do ECF em 3 s}");
    };
    clock.start();
    send();
    const qint64 endedAt = clock.nsecsElapsed();
    {
      std::lock_guard lock(mutex);
      free = true;
    }
    letGo.notify_all();

    EXPECT_EQ(pings, 10);
    ASSERT_GE(cancelledAt, 0) << "the window handled no events while the block was awaited";
    const double cancelMs = static_cast<double>(endedAt - cancelledAt) / 1e6;
    EXPECT_LT(cancelMs, kCancelBoundMs);
    RecordProperty("cancel_ms_exchange_" + std::to_string(c.silentExchange),
                   std::to_string(cancelMs));
    EXPECT_FALSE(console.form->capture().running());
    EXPECT_TRUE(console.form->state().captureCancelled);
    EXPECT_TRUE(console.find<QPushButton>("BtEnvia")->isEnabled());
    EXPECT_EQ(fs::exists(capturePath()), c.file);
    if (c.file) {
      EXPECT_EQ(captureFile(), c.content);
    }

    // The reply that comes after all is dropped: no refusal, no message.
    console.open();
    EXPECT_EQ(console.link.sent().size(), c.silentExchange);
    EXPECT_TRUE(console.dialogs.messages.isEmpty())
        << console.dialogs.messages.join(u'|').toStdString();
    console.link.duringSend = nullptr;
  }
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
  // The whole path, and the system's reason in the operator's language
  // (Windows refuses access to a folder opened as a file, in the only
  // language of its C runtime).
#ifdef _WIN32
  const QString notADirectory = QString::fromStdString(velto::SystemErrorText(EACCES));
#else
  const QString notADirectory = QStringLiteral("É um diretório");
#endif
  EXPECT_EQ(console.dialogs.messages,
            (QStringList{QString::fromStdString(capturePath().string()) + ": " + notADirectory,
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

TEST_F(CaptureWindowTest, ASecondRunOnTheSameDayKeepsTheFirstOnesFile) {
  console.select("SNSN");
  const auto kept = [&](int n) { return folder_ / KeptCaptureFileName(TodayCaptureFileName(), n); };
  const QString second = QStringLiteral(
      "Captura: 1 blocos, 14 bytes - a captura anterior de hoje "
      "foi guardada em \"%1\"");
  const struct {
    std::vector<std::string> replies;
    std::string file;
    std::optional<int> keptAs;  // where the run before this one went
  } runs[] = {
      {{".+0001FITA DETALHE}", ".+0002LINHA 2}", ".]}"}, "   FITA DETALHE\r\n   LINHA 2\r\n", {}},
      {{".+0001LEITURA X}", ".]}"}, "   LEITURA X\r\n", 1},
      {{".+0001LEITURA Y}", ".]}"}, "   LEITURA Y\r\n", 2},
  };
  for (const auto& run : runs) {
    console.link.replies.assign(run.replies.begin(), run.replies.end());
    send();
    ASSERT_TRUE(console.dialogs.messages.isEmpty())
        << console.dialogs.messages.join(' ').toStdString();
    EXPECT_EQ(captureFile(), run.file);  // the day's name: the newest run
    if (run.keptAs) {
      EXPECT_EQ(console.form->statusText(2), second.arg(QString::fromStdString(KeptCaptureFileName(
                                                 TodayCaptureFileName(), *run.keptAs))));
    }
    console.find<QPushButton>("BtVolta")->click();
  }
  // Nothing was lost: the earlier runs stand beside it, oldest first.
  EXPECT_EQ(ReadFile(kept(1)), runs[0].file);
  EXPECT_EQ(ReadFile(kept(2)), runs[1].file);
  EXPECT_FALSE(fs::exists(kept(3)));
}

TEST_F(CaptureWindowTest, AFolderThatVanishedIsNamedWithTheSystemsReason) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows does not let a program's current folder be removed";
#endif
  console.select("SNSN");
  fs::remove_all(folder_);  // the program's current folder goes away
  console.link.replies = {".+0001A}", ".]}"};
  send();
  EXPECT_EQ(console.dialogs.messages,
            QStringList{QString::fromStdString(capturePath().string()) +
                        QStringLiteral(": Arquivo ou diretório inexistente")});
  fs::create_directories(folder_);  // for the clean-up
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
  console.open();  // waits for what is still on its way to the printer
  // The interruption goes out behind the exchange under way, whose reply
  // the cancelled run no longer waits for.
  EXPECT_EQ(console.link.sent(),
            (std::vector<std::string>{"\x1b.16010224290224# }", kContinue, kContinue, kInterrupt}));
  EXPECT_EQ(console.dialogs.messages, QStringList{QStringLiteral("Operação Cancelada")});
  EXPECT_EQ(captureFile(), "   A\r\n   B\r\n");
  EXPECT_EQ(f.text("EdSnIni"), "01/02/24");
}

TEST_F(CaptureWindowTest, ALongRunKeepsItsTailInViewAndTheWholeCaptureInTheFile) {
  // A printer that answers at once with blocks of 128 characters, `count`
  // of them, then ".]}".
  // The heap is looked at every 500 blocks once the view is full: the
  // highest figure of the run's first half (`settled`) against that of its
  // second half (`peak`). Each holds whatever the window has in passing (a
  // batch of lines not shown yet, a view being made anew), so only what
  // stays behind from block to block makes them differ.
  int served = 0, count = 0;
  bool measuring = false;
  std::size_t settled = 0, peak = 0;
  console.link.answer = [&](const std::string&) -> std::string {
    if (served == count) return ".]}";
    ++served;
    if (measuring && served % 500 == 0 && served > 2 * CaptureWindow::kViewLines) {
      std::size_t& highest = served <= count / 2 ? settled : peak;
      highest = std::max(highest, HeapBytes());
    }
    return ".+0001" + LongBlockData(served) + "}";
  };
  auto capture = [&](int blocks) {
    served = 0;
    count = blocks;
    send();
  };
  console.select("SNSN");
  capture(CaptureWindow::kViewLines + 500);  // everything the view needs, made once

  constexpr int kBlocks = 36000;
  const fs::path saved = folder_ / "leitura.txt";
  console.dialogs.saveAs = QString::fromStdString(saved.string());
  measuring = true;
  capture(kBlocks);

  // The file has every block; the save is a copy of it.
  const std::string file = captureFile();
  std::string last = "   " + LongBlockData(kBlocks);
  EXPECT_EQ(file.size(), static_cast<std::size_t>(kBlocks) * 130);
  EXPECT_EQ(file.substr(0, 130), "   " + LongBlockData(1) + "\r\n");
  EXPECT_EQ(file.substr(file.size() - 130), last + "\r\n");
  EXPECT_TRUE(ReadFile(saved) == file);
  // (The first run's file was kept aside, which the panel says after the count.)
  EXPECT_TRUE(console.form->statusText(2).startsWith(
      QStringLiteral("Captura: %1 blocos, %2 bytes - ").arg(kBlocks).arg(file.size())))
      << console.form->statusText(2).toStdString();

  // The view: a note on where the rest is, then the last lines.
  const QStringList lines = view().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), CaptureWindow::kViewLines + 1);
  const QString where = QString::fromStdString(fs::absolute(capturePath()).string());
  EXPECT_EQ(lines.front(), QStringLiteral("[... %1 linhas anteriores não são mostradas aqui; a "
                                          "captura inteira, %2 linhas e %3 bytes, está no "
                                          "arquivo %4]")
                               .arg(kBlocks - CaptureWindow::kViewLines)
                               .arg(kBlocks)
                               .arg(file.size())
                               .arg(where));
  EXPECT_EQ(lines[1], QString::fromStdString(velto::Cp1252ToUtf8(
                          "   " + LongBlockData(kBlocks - static_cast<int>(lines.size()) + 2))));
  EXPECT_EQ(lines.back(), QString::fromStdString(velto::Cp1252ToUtf8(last)));
  EXPECT_EQ(reply(), lines.back());

  // Memory stays flat once the view is full: the window keeps no more than
  // its tail, however long the capture.
  if (kUnderSanitizer) {
    GTEST_SKIP() << "the memory bound is not measured under a sanitizer, which keeps freed "
                    "memory aside";
  }
  // Kept lines would add over 4 MB in the second half's 18,000 blocks.
  ASSERT_GT(settled, 0u);
  EXPECT_LT(peak - std::min(peak, settled), 4u << 20)
      << "grew from " << settled << " to " << peak << " bytes";
}

TEST_F(CaptureWindowTest, SavingChoosesTheCaptureFileItselfLeavesItWhole) {
  console.select("SNSN");
  console.dialogs.saveAs = QString::fromStdString(capturePath().string());
  console.link.replies = {".+0001A}", ".+0002B}", ".]}"};
  send();
  EXPECT_EQ(captureFile(), "   A\r\n   B\r\n");
  EXPECT_TRUE(console.dialogs.messages.isEmpty());
}

}  // namespace
}  // namespace talpex::shell::testing
