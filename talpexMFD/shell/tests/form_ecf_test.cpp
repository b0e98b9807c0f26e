// The main window: its start, the port band and the about window.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "form_sobre.h"
#include "scripted_link.h"

namespace talpex::shell::testing {
namespace {

// Collects the kind of each recorded link call in order, so a test can compare the whole sequence
// at once, e.g. {"close", "open"}.
std::vector<std::string> Whats(const ScriptedLink& link) {
  std::vector<std::string> out;
  for (const auto& c : link.calls) out.push_back(c.what);
  return out;
}

// Checks the state before any port is opened: compact height, pages hidden and disabled, no port
// or speed chosen, the Pirel line with QX, and the activation defaults filled in.
TEST(MainWindow, StartsCompactWithTheActivationDefaults) {
  Console console;
  TFormECF& form = console.start();

  EXPECT_EQ(
      form.windowTitle(),
      QStringLiteral("Talpex MFD - Aplicativo de teste do ECF Velto ( Matriciais e Térmicas)"));
  EXPECT_EQ(form.width(), TFormECF::kClientWidth);
  // The frame height is compared, not the client height, so the constant includes the window
  // frame.
  EXPECT_EQ(form.frameGeometry().height(), TFormECF::kCompactHeight);
  auto* pages = console.find<QWidget>("PageControl1");
  EXPECT_FALSE(pages->isVisible());
  EXPECT_FALSE(pages->isEnabled());
  EXPECT_FALSE(console.find<QPushButton>("BtEnvia")->isEnabled());
  EXPECT_FALSE(console.find<QPushButton>("BtCancela")->isEnabled());
  // All five ports and all five speeds start unchecked; streaming the name tells which button
  // failed.
  for (const char* name : {"Com1", "Com2", "Com3", "Com4", "Com5", "v1", "v2", "v3", "v4", "v5"}) {
    EXPECT_FALSE(console.find<QRadioButton>(name)->isChecked()) << name;
  }
  EXPECT_TRUE(console.find<QRadioButton>("LinhaPirel")->isChecked());
  EXPECT_FALSE(console.find<QRadioButton>("LinhaKova")->isChecked());
  EXPECT_TRUE(console.find<QAbstractButton>("LinhaQX")->isChecked());
  EXPECT_TRUE(console.find<QLabel>("LabelPorta")->text().isEmpty());

  // The activation set-up.
  EXPECT_EQ(form.fields().text("Tempo"), "05");
  // The command number is always two digits, zero-padded.
  EXPECT_EQ(form.commandNumber(), QStringLiteral("01"));
  EXPECT_EQ(form.state().unitPriceDecimals, 2);
  EXPECT_EQ(form.state().exemptOptionDigits, "111111");
  EXPECT_TRUE(form.statusText(0).startsWith(QStringLiteral("Data: ")));
  // More than six characters means something follows the six characters of "Data: ".
  EXPECT_GT(form.statusText(0).size(), 6);
  EXPECT_TRUE(form.statusText(1).startsWith(QStringLiteral("Hora: ")));
  EXPECT_TRUE(form.statusText(2).isEmpty());
  const QDate today = QDate::currentDate();
  EXPECT_EQ(form.fields().text("EdData"), today.toString("dd/MM/yyyy").toStdString());
  EXPECT_EQ(form.fields().text("EdDataIni"), today.toString("dd/MM/yy").toStdString());
  EXPECT_EQ(form.fields().text("EdDataFim"), today.toString("dd/MM/yy").toStdString());
  // Only the length is checked, eight as in HH:mm:ss, because the clock moves between start and
  // check.
  EXPECT_EQ(form.fields().text("EdHora").size(), 8u);
  EXPECT_EQ(form.fields().text("EdData24"), today.toString("dd/MM/yyyy").toStdString());
  EXPECT_EQ(form.fields().text("EdData51"), today.toString("dd/MM/yyyy").toStdString());
  EXPECT_EQ(form.fields().text("EdData35"), today.toString("dd/MM/yy").toStdString());
  EXPECT_EQ(form.fields().text("EdRedIni"), "0000");
  EXPECT_EQ(form.fields().text("EdRedFim"), "9999");
  // The first page is shown and its selector ESC.01 is checked.
  EXPECT_EQ(console.find<QStackedWidget>("")->currentIndex(), 0);
  EXPECT_TRUE(console.find<QToolButton>("ESC.01")->isChecked());
  // Starting makes no link call; the port is touched only by an opening.
  EXPECT_TRUE(console.link.calls.empty());

  // The about window is there from the start, hidden.
  ASSERT_NE(form.sobre(), nullptr);
  EXPECT_FALSE(form.sobre()->isVisible());
  EXPECT_EQ(form.sobre()->windowTitle(), QStringLiteral("Sobre"));
  // The about window has a fixed size of 373 by 172.
  EXPECT_EQ(form.sobre()->size(), QSize(373, 172));
}

// With no port or speed chosen, the opening falls back to Com1 and v1 and checks them.
TEST(MainWindow, OpeningWithNothingChosenOpensCom1At9600) {
  Console console;
  TFormECF& form = console.start();
  console.open();

  ASSERT_EQ(console.link.calls.size(), 2u);
  EXPECT_EQ(console.link.calls[0].what, "close");
  EXPECT_EQ(console.link.calls[0].port, 1);
  EXPECT_EQ(console.link.calls[1].what, "open");
  EXPECT_EQ(console.link.calls[1].port, 1);
  // The Tempo text "05" is read as the integer timeout 5.
  EXPECT_EQ(console.link.calls[1].timeout, 5);
  EXPECT_EQ(console.link.calls[1].baud, 9600);
  EXPECT_TRUE(console.find<QRadioButton>("Com1")->isChecked());
  EXPECT_TRUE(console.find<QRadioButton>("v1")->isChecked());

  // The window unfolds.
  EXPECT_EQ(form.frameGeometry().height(), TFormECF::kOpenHeight);
  EXPECT_TRUE(console.find<QWidget>("PageControl1")->isVisible());
  EXPECT_TRUE(console.find<QWidget>("PageControl1")->isEnabled());
  EXPECT_TRUE(console.find<QPushButton>("BtEnvia")->isEnabled());
  EXPECT_TRUE(console.find<QPushButton>("BtCancela")->isEnabled());
  // The label ends with the opened port's number after "==".
  EXPECT_EQ(console.find<QLabel>("LabelPorta")->text(), QStringLiteral("Porta ABERTA ==1"));
  EXPECT_TRUE(form.statusText(2).isEmpty());
  EXPECT_TRUE(console.dialogs.messages.isEmpty());
}

// Com4 with v5 and Tempo "12" gives port 4, baud 115200 and timeout 12.
TEST(MainWindow, OpeningTakesTheChosenPortSpeedAndTimeout) {
  Console console;
  console.start();
  console.find<QRadioButton>("Com4")->setChecked(true);
  console.find<QRadioButton>("v5")->setChecked(true);
  console.form->fields().setText("Tempo", "12");
  console.open();
  ASSERT_EQ(console.link.calls.size(), 2u);
  EXPECT_EQ(console.link.calls[0].port, 4);
  EXPECT_EQ(console.link.calls[1].port, 4);
  EXPECT_EQ(console.link.calls[1].timeout, 12);
  EXPECT_EQ(console.link.calls[1].baud, 115200);
  EXPECT_EQ(console.find<QLabel>("LabelPorta")->text(), QStringLiteral("Porta ABERTA ==4"));
}

TEST(MainWindow, ChoosingAnotherPortClosesTheNewChoiceOnly) {
  Console console;
  console.start();
  console.open();
  // Clearing the calls leaves only those of the second opening to compare.
  console.link.calls.clear();
  console.find<QRadioButton>("Com2")->setChecked(true);
  console.open();
  // Port 1, opened before, gets no close; only the newly chosen port 2 is closed and then opened.
  ASSERT_EQ(Whats(console.link), (std::vector<std::string>{"close", "open"}));
  EXPECT_EQ(console.link.calls[0].port, 2);
  EXPECT_EQ(console.link.calls[1].port, 2);
}

// A failed first opening shows one error box, blanks the label to a single space, and leaves the
// window compact with "&Enviar" off.
TEST(MainWindow, AFailedOpeningUnchecksCom1AndStaysCompact) {
  Console console;
  TFormECF& form = console.start();
  console.find<QRadioButton>("Com3")->setChecked(true);
  // With opens false the scripted open fails, as the error box below shows.
  console.link.opens = false;
  console.open();

  EXPECT_EQ(console.dialogs.messages, QStringList{QStringLiteral("Erro na Abertura da Porta!")});
  EXPECT_EQ(console.find<QLabel>("LabelPorta")->text(), QStringLiteral(" "));
  // Com1 stays unchecked because Com3, not the fallback, was the port tried.
  EXPECT_FALSE(console.find<QRadioButton>("Com1")->isChecked());
  EXPECT_TRUE(console.find<QRadioButton>("Com3")->isChecked());
  EXPECT_EQ(form.frameGeometry().height(), TFormECF::kCompactHeight);
  EXPECT_FALSE(console.find<QWidget>("PageControl1")->isVisible());
  EXPECT_FALSE(console.find<QPushButton>("BtEnvia")->isEnabled());

  // With nothing chosen the failed opening was of Com1, which is unchecked again.
  console.find<QRadioButton>("Com3")->setAutoExclusive(false);
  console.find<QRadioButton>("Com3")->setChecked(false);
  console.open();
  // The fallback checks Com1 for the attempt, and the failure unchecks it again.
  EXPECT_FALSE(console.find<QRadioButton>("Com1")->isChecked());
}

// A failure after a successful opening keeps the open height, pages and buttons, but still blanks
// the label and unchecks Com1.
TEST(MainWindow, AFailedReopeningLeavesTheWindowOpen) {
  Console console;
  TFormECF& form = console.start();
  console.open();
  console.link.opens = false;
  console.open();
  EXPECT_EQ(console.dialogs.messages, QStringList{QStringLiteral("Erro na Abertura da Porta!")});
  EXPECT_EQ(form.frameGeometry().height(), TFormECF::kOpenHeight);
  EXPECT_TRUE(console.find<QWidget>("PageControl1")->isVisible());
  EXPECT_TRUE(console.find<QPushButton>("BtEnvia")->isEnabled());
  EXPECT_EQ(console.find<QLabel>("LabelPorta")->text(), QStringLiteral(" "));
  EXPECT_FALSE(console.find<QRadioButton>("Com1")->isChecked());
}

// An empty Tempo fails the integer conversion after the close was already sent, so no open follows
// and the window stays folded.
TEST(MainWindow, ATimeoutThatIsNotANumberStopsAfterClosing) {
  Console console;
  console.start();
  console.form->fields().setText("Tempo", "");
  console.open();
  EXPECT_EQ(console.dialogs.messages,
            QStringList{QStringLiteral("'' is not a valid integer value")});
  // Only the close reached the link.
  EXPECT_EQ(Whats(console.link), std::vector<std::string>{"close"});
  EXPECT_FALSE(console.find<QWidget>("PageControl1")->isVisible());
}

// Each block builds its own Console, so the two cases share no recorded calls.
TEST(MainWindow, ClosingClosesTheCheckedPortOnly) {
  {
    Console console;
    console.start();
    // Closing with no port checked sends nothing to the link.
    console.form->close();
    EXPECT_TRUE(console.link.calls.empty());
  }
  {
    Console console;
    console.start();
    console.find<QRadioButton>("Com2")->setChecked(true);
    // "BtSair" closes the window, and with it only the checked port 2.
    console.find<QToolButton>("BtSair")->click();
    ASSERT_EQ(Whats(console.link), std::vector<std::string>{"close"});
    EXPECT_EQ(console.link.calls[0].port, 2);
    EXPECT_FALSE(console.form->isVisible());
  }
}

TEST(MainWindow, TheAboutWindowIsModalAndDoesNotRepeatTheActivation) {
  Console console;
  TFormECF& form = console.start();
  form.fields().setText("Tempo", "09");
  bool shown = false;
  bool modal = false;
  // The click runs the about window modally and returns only once it closes. This zero-delay timer
  // fires inside that modal loop, records what it sees, then closes the window so the click can
  // return.
  QTimer::singleShot(0, [&] {
    shown = form.sobre()->isVisible();
    modal = QApplication::activeModalWidget() == form.sobre();
    form.sobre()->close();
  });
  console.find<QToolButton>("BtVelto")->click();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(modal);
  EXPECT_FALSE(form.sobre()->isVisible());
  EXPECT_EQ(console.find<QToolButton>("BtVelto")->toolTip(), QStringLiteral("Sobre"));
  EXPECT_EQ(console.find<QToolButton>("BtSair")->toolTip(), QStringLiteral("Sair do Programa"));

  // Activating the window again after the about window closes must not reload the defaults: Tempo
  // keeps "09" instead of going back to "05".
  QApplication::setActiveWindow(&form);
  // The wait lets the activation events be processed before Tempo is checked.
  QTest::qWait(10);
  EXPECT_EQ(form.fields().text("Tempo"), "09");
}

}  // namespace
}  // namespace talpex::shell::testing
