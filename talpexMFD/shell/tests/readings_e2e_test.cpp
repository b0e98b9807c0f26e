// The readings the whole way down: the real window, libprnlink.so and
// libcabrix.so over a pseudo-terminal to the printer emulator, whose fiscal
// state holds a day closed by a reduction and a day in progress. Captures of
// every mode into the day's file, cancelled, and ended by the printer's
// refusals; the totals, the transaction status and the reduction data
// decoded from what the printer keeps.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>

#include "capture/capture_file_name.h"
#include "capture_view.h"
#include "commands/registry.h"
#include "file_bytes.h"
#include "form_ecf.h"
#include "link/emulator.h"
#include "link/prnlink_link.h"
#include "printer/printer.h"
#include "scripted_link.h"
#include "test_folder.h"
#include "velto/cp1252.h"

namespace talpex::shell::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kDay = 86400;
const std::string kContinue = "\x1b.++}";

// The local wall-clock time as the printer reads it: seconds from 1970 read
// as a calendar.
std::int64_t CivilNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}

// A civil time's date as "dd/mm/yy".
std::string ShortDate(std::int64_t civil) {
  const std::time_t t = static_cast<std::time_t>(civil);
  std::tm day{};
  gmtime_r(&t, &day);
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", day.tm_mday, day.tm_mon + 1,
                day.tm_year % 100);
  return text;
}

std::string Digits(const std::string& date) {  // "dd/mm/yy" -> "ddmmyy"
  return date.substr(0, 2) + date.substr(3, 2) + date.substr(6, 2);
}

std::string Padded(std::string text, std::size_t width, char fill, bool left) {
  if (text.size() < width) text.insert(left ? 0 : text.size(), width - text.size(), fill);
  return text;
}

// The printer, refusing a continuation of its readings when told to, as a
// printer whose memory fails in the middle of a reading would.
class FailingPrinter : public velto::emu::Printer {
 public:
  explicit FailingPrinter(std::unique_ptr<velto::emu::Printer> inner) : inner_(std::move(inner)) {}
  std::string Execute(std::string_view command) override {
    if (command != kContinue) {
      continues_ = 0;
    } else if (++continues_ == refuseContinue.load()) {
      return ".-0036Erro de grava\xE7\xE3o na mem\xF3ria do ECF}";
    }
    return inner_->Execute(command);
  }
  std::atomic<int> refuseContinue{0};  // the nth continuation of a reading is refused; 0 none

 private:
  std::unique_ptr<velto::emu::Printer> inner_;
  int continues_ = 0;
};

class ReadingsEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // The serial library's log under the temporary folder, the capture
    // files in the current one: both ours.
    home_ = fs::current_path();
    fs::current_path(folder_);
    today_ = ShortDate(CivilNow());
    yesterday_ = ShortDate(CivilNow() - kDay);
  }

  void TearDown() override {
    if (form_) form_->close();  // closes the port
    form_.reset();
    if (emulator_) emulator_->Stop();
    unsetenv("CABRIX_COM1");
    fs::current_path(home_);
  }

  // Yesterday: two coupons and the reduction that closed the day. Today: a
  // coupon of 1,00 and one of 2,50 cancelled after it was closed; with
  // openCoupon, a coupon of 1,00 still open. Then the emulator serves the
  // printer and the window opens its port.
  void Start(bool openCoupon = false) {
    velto::emu::PrinterOptions options;
    options.localClock = [this] { return CivilNow() + clockOffset_.load(); };
    auto printer = velto::emu::MakePrinter(options);
    auto run = [&](const std::string& body) {
      const std::string reply = printer->Execute("\x1b." + body + "}");
      ASSERT_EQ(reply.substr(0, 2), ".+") << body << " " << reply;
    };
    auto coupon = [&](int cents, bool close) {
      const std::string amount = std::to_string(cents);
      run("17" + std::string(20, ' '));
      run("017890000000001" + std::string("0001000") + Padded(amount, 9, '0', true) +
          Padded(amount, 12, '0', true) + Padded("PRODUTO NOVO", 24, ' ', false) + "F  ");
      if (!close) return;
      run("1001" + Padded(amount, 12, '0', true));
      run("12");
    };
    clockOffset_ = -kDay;
    coupon(150, true);
    coupon(200, true);
    run("14N" + Digits(yesterday_));
    clockOffset_ = 0;
    coupon(100, true);
    coupon(250, true);
    run("05");
    if (openCoupon) coupon(100, false);

    auto failing = std::make_unique<FailingPrinter>(std::move(printer));
    printer_ = failing.get();
    velto::emu::EmulatorOptions emulatorOptions;
    emulatorOptions.linkPath = (folder_ / "COM1").string();
    emulatorOptions.pace = false;
    emulator_ = std::make_unique<velto::emu::Emulator>(std::move(failing), emulatorOptions);
    emulator_->Start();
    setenv("CABRIX_COM1", emulatorOptions.linkPath.c_str(), 1);

    form_ = std::make_unique<TFormECF>(link_, dialogs_, FindCommand);
    form_->show();
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    find<QRadioButton>("Com1")->setChecked(true);
    find<QPushButton>("Button2")->click();
    ASSERT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(' ').toStdString();
  }

  template <class T>
  T* find(const char* name) {
    return form_->findChild<T*>(QString::fromUtf8(name));
  }
  void select(const char* selector) { find<QToolButton>(selector)->click(); }
  void send() { find<QPushButton>("BtEnvia")->click(); }
  QString text(const char* name) { return find<QPlainTextEdit>(name)->toPlainText(); }
  QStringList lines(const char* name) { return text(name).split(u'\n'); }

  // A capture from the capture page: the reading's radio button, its range.
  void capture(const char* mode, const std::string& first = {}, const std::string& last = {}) {
    if (find<QWidget>("BtVolta")->isVisible()) find<QPushButton>("BtVolta")->click();
    find<QRadioButton>(mode)->click();
    form_->fields().setText("EdSnIni", first);
    form_->fields().setText("EdSnFim", last);
    send();
  }

  // The day's capture file as the view shows it: one line each, CR LF ended.
  QStringList captureFileLines() {
    const std::string content = velto::test::ReadFile(folder_ / TodayCaptureFileName());
    QStringList out;
    std::size_t at = 0;
    while (at < content.size()) {
      const std::size_t end = content.find("\r\n", at);
      if (end == std::string::npos) {
        ADD_FAILURE() << "a line without CR LF at the end of the file";
        break;
      }
      out << QString::fromStdString(velto::Cp1252ToUtf8(content.substr(at, end - at)));
      at = end + 2;
    }
    return out;
  }

  velto::test::TestFolder tmp_{"talpex-readings"};
  fs::path folder_ = tmp_.path();
  fs::path home_;
  std::string today_;
  std::string yesterday_;
  std::atomic<std::int64_t> clockOffset_{0};
  FailingPrinter* printer_ = nullptr;
  std::unique_ptr<velto::emu::Emulator> emulator_;
  PrnLink link_;
  RecordingDialogs dialogs_;
  std::unique_ptr<TFormECF> form_;
};

TEST_F(ReadingsEndToEnd, EveryCaptureModeFillsTheDaysFile) {
  Start();
  select("SNSN");
  const struct {
    const char* mode;
    std::string first, last;
    std::string command;  // after ESC
    const char* shows;    // a line of the reading
  } cases[] = {
      {"SN1", "", "", ".13#}", "LEITURA X"},
      {"SN2", "0001", "0001", ".1500010001#N}", "CRZ INICIAL: 0001"},
      {"SN3", yesterday_, today_, ".16" + Digits(yesterday_) + Digits(today_) + "#N}",
       "LEITURA DA MEMÓRIA FISCAL"},
      {"SN4", "1", "999999", ".55000001999999#}", "CUPOM FISCAL"},
      {"SN5", today_, today_, ".56" + Digits(today_) + Digits(today_) + "#}", "CUPOM FISCAL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    capture(c.mode, c.first, c.last);
    EXPECT_EQ(form_->commandText(), "\x1b" + c.command);
    const QStringList view = lines("Memosn");
    EXPECT_GT(view.size(), 3);
    EXPECT_EQ(captureFileLines(), view);
    EXPECT_TRUE(text("Memosn").contains(QString::fromUtf8(c.shows)))
        << text("Memosn").toStdString();
    EXPECT_FALSE(view.contains(QStringLiteral(".]}")));  // the end is not written
    EXPECT_EQ(form_->statusText(2).section(u' ', 1, 1).toInt(), view.size());
    EXPECT_TRUE(find<QWidget>("BtVolta")->isVisible());
    EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(' ').toStdString();
  }
}

TEST_F(ReadingsEndToEnd, ACancelledCaptureKeepsWhatCameBeforeIt) {
  Start();
  select("SNSN");
  // "&Cancelar" once the file holds three blocks: the window handles its
  // events between blocks.
  qsizetype writtenAtCancel = 0;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!form_->capture().running() || captureFileLines().size() < 3) return;
    writtenAtCancel = captureFileLines().size();
    watch.stop();
    find<QPushButton>("BtCancela")->click();
  });
  watch.start();
  capture("SN4", "1", "999999");

  // The block that came after the button is not kept; what was written is
  // all shown.
  ASSERT_GE(writtenAtCancel, 3);
  const QStringList cancelled = captureFileLines();
  EXPECT_EQ(cancelled.size(), writtenAtCancel);
  EXPECT_EQ(cancelled, lines("Memosn"));
  EXPECT_TRUE(form_->state().captureCancelled);
  EXPECT_TRUE(dialogs_.messages.isEmpty());

  // The printer is left in no reading: the next capture runs whole.
  capture("SN4", "1", "999999");
  EXPECT_GT(lines("Memosn").size(), cancelled.size());
  EXPECT_EQ(captureFileLines(), lines("Memosn"));
}

// The printer falls silent in the middle of a capture (it holds its replies
// back): the window keeps handling its events while the block is awaited,
// and "&Cancelar" ends the run within a tenth of a second, the blocks
// received kept in the day's file.
TEST_F(ReadingsEndToEnd, APrinterGoneSilentMidCaptureLeavesTheWindowAnswering) {
  Start();
  // prnlink gives an unanswered command up after one second.
  find<QLineEdit>("Tempo")->setText(QStringLiteral("01"));
  find<QPushButton>("Button2")->click();
  select("SNSN");
  int shownWhenSilent = 0;
  int pings = 0;
  QElapsedTimer clock;
  qint64 cancelledAt = -1;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (shownWhenSilent == 0) {
      // The file gets each block as it comes; the view catches up later.
      if (!find<QWidget>("Memosn")->isVisible() || captureFileLines().size() < 3) return;
      shownWhenSilent = static_cast<int>(captureFileLines().size());
      velto::emu::Faults silent;
      silent.replyDelayMs = 60000;
      emulator_->SetFaults(silent);
      return;
    }
    if (++pings < 20) return;  // a tenth of a second of a silent printer
    watch.stop();
    cancelledAt = clock.nsecsElapsed();
    find<QPushButton>("BtCancela")->click();
  });
  watch.start();
  clock.start();
  capture("SN4", "1", "999999");
  const qint64 endedAt = clock.nsecsElapsed();

  EXPECT_EQ(pings, 20);
  ASSERT_GE(cancelledAt, 0) << "the window handled no events while the block was awaited";
  const double cancelMs = static_cast<double>(endedAt - cancelledAt) / 1e6;
  EXPECT_LT(cancelMs, 100.0);
  RecordProperty("cancel_ms", std::to_string(cancelMs));
  EXPECT_GE(lines("Memosn").size(), shownWhenSilent);
  EXPECT_EQ(captureFileLines(), lines("Memosn"));
  EXPECT_TRUE(form_->state().captureCancelled);
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(' ').toStdString();
}

TEST_F(ReadingsEndToEnd, ThePrintersRefusalsEndTheCapture) {
  Start();
  select("SNSN");
  // A range the fiscal memory does not hold: refused at once, no file.
  capture("SN2", "0050", "0060");
  EXPECT_EQ(dialogs_.messages, QStringList{QStringLiteral("Erro na Impressora")});
  EXPECT_TRUE(text("MemoResposta").contains(QStringLiteral("Nenhum dado na faixa solicitada")));
  EXPECT_FALSE(fs::exists(folder_ / TodayCaptureFileName()));
  EXPECT_FALSE(find<QWidget>("Memosn")->isVisible());

  // A memory failure at the third continuation: the first three blocks stay.
  dialogs_.messages.clear();
  printer_->refuseContinue = 3;
  capture("SN1");
  printer_->refuseContinue = 0;
  EXPECT_EQ(dialogs_.messages, QStringList{QStringLiteral("Erro na Impressora")});
  EXPECT_EQ(lines("Memosn").size(), 3);
  EXPECT_EQ(captureFileLines(), lines("Memosn"));
  EXPECT_TRUE(text("MemoResposta").endsWith(QStringLiteral("Erro de gravação na memória do ECF")));
  EXPECT_TRUE(find<QPushButton>("BtEnvia")->isEnabled());

  // The printer was left in no reading: the next command goes through.
  select("ESC.23");
  send();
  EXPECT_TRUE(text("MemoResposta").startsWith(QStringLiteral(".+")));
}

TEST_F(ReadingsEndToEnd, TheOnLineReadingOfEsc16CapturesTheFiscalMemory) {
  Start();
  select("ESC.16");
  find<QCheckBox>("cb_Online16")->setChecked(true);
  form_->fields().setText("EdDataIni", yesterday_);
  form_->fields().setText("EdDataFim", today_);
  send();
  EXPECT_EQ(form_->commandText(), "\x1b.16" + Digits(yesterday_) + Digits(today_) + "# }");
  EXPECT_TRUE(text("Memosn").contains(QStringLiteral("LEITURA DA MEMÓRIA FISCAL")));
  EXPECT_EQ(captureFileLines(), lines("Memosn"));
}

TEST_F(ReadingsEndToEnd, TotalsStatusAndReductionDataAreDecodedFromThePrinter) {
  Start(true);
  select("ESC.27");
  send();
  const QStringList totals = lines("Memo27");
  ASSERT_EQ(totals.size(), 19);
  auto line = [&](int i) { return totals[i].toStdString(); };
  EXPECT_EQ(line(0), "No. do ECF:001");
  EXPECT_EQ(line(1), "Data Fiscal:" + Digits(today_));
  EXPECT_EQ(line(7), "CRZ:0001");
  // The cancelled sales: six digits at 77, and the fields after them at
  // their own positions.
  EXPECT_EQ(line(11), "Contador de vendas cancelados do dia:0001");
  EXPECT_EQ(line(12), "Totalizador de vendas cancelados do dia:000250");
  EXPECT_EQ(line(13), "Contador de descontos do dia:0000");
  EXPECT_EQ(line(14), "Totalizador de descontos do dia:000000000000");

  select("ESC.28");
  send();
  const QStringList status = lines("Memo28");
  ASSERT_GE(status.size(), 20);
  const QLocale system = QLocale::system();
  const QString g = system.groupSeparator();
  EXPECT_EQ(status[1].toStdString(), "Registro de itens:001");
  EXPECT_EQ(status[6], QStringLiteral("Total Líquido:0") + g + "000" + g + "000" + g + "001" +
                           system.decimalPoint() + "00");
  EXPECT_EQ(status[8].toStdString(), "Data:" + Digits(today_));

  select("ESC.59");
  send();
  EXPECT_EQ(text("MemoResposta"), QStringLiteral(".]}"));
  const QString info = text("InfoRZ");
  EXPECT_TRUE(info.contains(QStringLiteral("\nCRZ:              0001\n"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Totalizadores:"))) << info.toStdString();
  EXPECT_EQ(QApplication::focusWidget(), find<QWidget>("InfoRZ"));
}

}  // namespace
}  // namespace talpex::shell::testing
