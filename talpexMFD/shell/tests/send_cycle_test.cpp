// The send cycle, "&Cancelar", the page rules' events and the fields as the
// composers read them.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "scripted_link.h"

namespace talpex::shell::testing {
namespace {

using K = FieldKind;

// EdTexto starts holding "ABC", which is why every ESC.17 send in these tests goes out as
// ESC.17ABC} unless a test changes the field.
constexpr FieldSpec kTextPage[] = {
    {"EdTexto", K::Edit, "Texto", "ABC", 60},
};
// EdTamanho starts at "10"; ComposeLength makes a command of exactly that many bytes.
constexpr FieldSpec kLengthPage[] = {
    {"EdTamanho", K::Edit, "Tamanho", "10", 4},
};

// Composers of test pages: each stands for a kind the console must handle.
Composition ComposeFromField(Fields& f, ConsoleState&) {
  // Puts the field's Windows-1252 bytes between the ESC.17 prefix and the closing brace; the empty
  // third piece means no tail line.
  return {true, "\x1b.17" + f.text("EdTexto") + "}", ""};
}
Composition ComposeTwoPieces(Fields&, ConsoleState&) {
  // Splits one command into a 46-byte head and a 42-byte tail: the window shows the tail on its
  // own line, while the link receives both joined as one string.
  return {true, "\x1b.12N" + std::string(41, 'A'), std::string(41, 'B') + "}"};
}
Composition ComposeRefusal(Fields&, ConsoleState&) {
  // Refuses by throwing; the console must show the message in a box, send nothing and leave the
  // command area as it was.
  throw ComposeError("'abc' is not a valid floating point value");
}
Composition ComposeCaptureRun(Fields& f, ConsoleState&) {
  // A capture shows its own blocks and ends the cycle early.
  f.setText("MemoComando", "\x1b.13#}");
  // Writes the command and reply areas itself and returns false, so the cycle ends before sending;
  // the test that selects "SNSN" expects these texts to stay.
  f.setText("MemoResposta", "   bloco");
  return {false, {}, {}};
}
Composition ComposeOnLine(Fields&, ConsoleState&) {
  // A default composition carrying only capture mode 2 and flag 'S': the reading is handed to the
  // capture and the cycle sends nothing itself.
  Composition c;
  c.captureMode = 2;
  c.captureFlag = 'S';
  return c;
}
Composition ComposeLength(Fields& f, ConsoleState&) {
  // Four bytes of prefix, n - 5 sevens and one brace make n bytes: "10" gives ESC.61, five sevens
  // and the brace, and "1200" gives 1200 bytes.
  const std::size_t n = std::stoul(f.text("EdTamanho"));
  return {true, "\x1b.61" + std::string(n - 5, '7') + "}", ""};
}
// A block-wise reading: continuation requests until the end reply.
void CollectBlocks(Fields& f, ConsoleState&, Exchange& printer, std::string& reply) {
  // Gathers each reply as it comes into EdTexto, joined by CRLF.
  std::string lines = reply;
  // Continues while the reply's second character is '+'; the size check stops on an empty or
  // one-character reply. For the replies .+0000A}, .+0000B} and .]} it asks twice, and because
  // reply is a reference the window then shows .]}.
  while (reply.size() > 1 && reply[1] == '+') {
    reply = printer.send("\x1b.++}");
    lines += "\r\n" + reply;
  }
  f.setText("EdTexto", lines);
}

// Pages by number that replace the window's own: 5 keeps no composer, and 59 composes like 17 but
// adds CollectBlocks as its reply rule, so ESC.59 first sends ESC.17ABC}.
std::map<int, CommandPage> TestPages() {
  return {
      {17, {17, kTextPage, ComposeFromField}},
      {12, {12, {}, ComposeTwoPieces}},
      {60, {60, {}, ComposeRefusal}},
      {65, {65, {}, ComposeCaptureRun}},
      {5, {5, {}}},
      {15, {15, {}, ComposeOnLine}},
      {61, {61, kLengthPage, ComposeLength}},
      {59, {59, {}, ComposeFromField, {}, CollectBlocks}},
  };
}

class SendCycle : public ::testing::Test {
 protected:
  // Each test starts the window and presses "&ABRIR", so the link is open before any send.
  void SetUp() override {
    console.start();
    console.open();
  }
  void send() { console.find<QPushButton>("BtEnvia")->click(); }
  QString shownCommand() { return console.find<QPlainTextEdit>("MemoComando")->toPlainText(); }
  QString shownReply() { return console.find<QPlainTextEdit>("MemoResposta")->toPlainText(); }

  Console console{TestPages()};
};

TEST_F(SendCycle, SendsTheComposedTextAndShowsTheReply) {
  console.select("ESC.17");
  bool sendEnabled = true;
  Qt::CursorShape windowCursor = Qt::ArrowCursor;
  Qt::CursorShape barCursor = Qt::ArrowCursor;
  // Sampled inside the link's send, the only moment the window is busy.
  console.link.duringSend = [&] {
    sendEnabled = console.find<QPushButton>("BtEnvia")->isEnabled();
    windowCursor = console.form->cursor().shape();
    barCursor = console.find<QStatusBar>("ECFBarra")->cursor().shape();
  };
  console.link.replies = {".+0001}"};
  send();

  EXPECT_EQ(console.link.sent(), std::vector<std::string>{"\x1b.17ABC}"});
  EXPECT_EQ(console.form->commandText(), "\x1b.17ABC}");
  EXPECT_EQ(console.form->replyText(), ".+0001}");
  EXPECT_EQ(shownCommand(), QStringLiteral("\x1b.17ABC}"));
  EXPECT_EQ(shownReply(), QStringLiteral(".+0001}"));
  // While the printer works: "&Enviar" off, the hourglass on window and bar.
  EXPECT_FALSE(sendEnabled);
  EXPECT_EQ(windowCursor, Qt::WaitCursor);
  EXPECT_EQ(barCursor, Qt::WaitCursor);
  EXPECT_TRUE(console.find<QPushButton>("BtEnvia")->isEnabled());
  EXPECT_EQ(console.form->cursor().shape(), Qt::ArrowCursor);
  EXPECT_TRUE(console.dialogs.messages.isEmpty());
}

TEST_F(SendCycle, TheCloseCouponTailIsASecondLineAndJoinsTheText) {
  console.select("ESC.12");
  send();
  const std::string text = "\x1b.12N" + std::string(41, 'A');
  const std::string tail = std::string(41, 'B') + "}";
  EXPECT_EQ(console.link.sent(), std::vector<std::string>{text + tail});
  EXPECT_EQ(shownCommand(), QString::fromStdString(text + "\n" + tail));
  EXPECT_EQ(console.form->commandTail(), tail);
}

TEST_F(SendCycle, ShowsEmptyAndLongestRepliesWhole) {
  console.select("ESC.17");
  // An empty reply must still leave one empty block, and a 255-byte reply must show whole.
  console.link.replies = {""};
  send();
  EXPECT_EQ(console.form->replyText(), "");
  EXPECT_EQ(shownReply(), QString());
  EXPECT_EQ(console.find<QPlainTextEdit>("MemoResposta")->blockCount(), 1);

  std::string longest = ".+" + std::string(252, 'x') + "}";
  ASSERT_EQ(longest.size(), 255u);
  console.link.replies = {longest};
  send();
  EXPECT_EQ(console.form->replyText(), longest);
  EXPECT_EQ(shownReply(), QString::fromStdString(longest));
}

TEST_F(SendCycle, AnEarlyEndSendsNothingAndKeepsWhatTheCaptureShowed) {
  console.select("SNSN");
  // Sets the busy cursor beforehand, so the test proves that an early end restores the arrow.
  console.form->SetBusyCursor(1);
  send();
  EXPECT_TRUE(console.link.sent().empty());
  EXPECT_EQ(shownCommand(), QStringLiteral("\x1b.13#}"));
  EXPECT_EQ(shownReply(), QStringLiteral("   bloco"));
  EXPECT_TRUE(console.find<QPushButton>("BtEnvia")->isEnabled());
  EXPECT_EQ(console.form->cursor().shape(), Qt::ArrowCursor);

  // A reading handed over to the capture sends nothing of its own either.
  console.select("ESC.15");
  send();
  EXPECT_TRUE(console.link.sent().empty());
  EXPECT_TRUE(console.find<QPushButton>("BtEnvia")->isEnabled());
}

TEST_F(SendCycle, AComposerErrorIsShownAndNothingIsSent) {
  // A first send leaves ESC.17ABC} in the command area, so the refusal is seen to keep it.
  console.select("ESC.17");
  send();
  console.select("ESC.60");
  send();
  EXPECT_EQ(console.dialogs.messages,
            QStringList{QStringLiteral("'abc' is not a valid floating point value")});
  EXPECT_EQ(console.link.sent().size(), 1u);
  EXPECT_EQ(shownCommand(), QStringLiteral("\x1b.17ABC}"));  // the window stays as it was
  EXPECT_TRUE(console.find<QPushButton>("BtEnvia")->isEnabled());
}

TEST_F(SendCycle, ACharacterThePrinterCannotPrintIsNamed) {
  console.select("ESC.17");
  // Ω has no Windows-1252 byte, so the box must quote the character and name the field, and
  // nothing goes out.
  console.form->fields().setShownText("EdTexto", QStringLiteral("Preço Ω"));
  send();
  ASSERT_EQ(console.dialogs.messages.size(), 1);
  EXPECT_TRUE(console.dialogs.messages[0].contains(QStringLiteral("\"Ω\"")));
  EXPECT_TRUE(console.dialogs.messages[0].contains(QStringLiteral("EdTexto")));
  EXPECT_TRUE(console.link.sent().empty());

  // Windows-1252 characters go out as their single bytes.
  console.dialogs.messages.clear();
  // ç and € do map: they go out as the bytes 0xE7 and 0x80, while the command area shows the
  // Unicode text.
  console.form->fields().setShownText("EdTexto", QStringLiteral("Preço €"));
  send();
  EXPECT_EQ(console.link.sent(), std::vector<std::string>{"\x1b.17Pre\xe7o \x80}"});
  EXPECT_EQ(shownCommand(), QStringLiteral("\x1b.17Preço €}"));
}

TEST_F(SendCycle, ACommandLongerThanTheSendBufferIsRefusedWhole) {
  console.select("ESC.61");
  console.form->fields().setText("EdTamanho", "1200");
  send();
  ASSERT_EQ(console.link.sent().size(), 1u);
  EXPECT_EQ(console.link.sent()[0].size(), 1200u);

  // One byte over 1200 and the whole command is refused with its length in the message, and the
  // link sees nothing new.
  console.form->fields().setText("EdTamanho", "1201");
  send();
  EXPECT_EQ(console.link.sent().size(), 1u);
  ASSERT_EQ(console.dialogs.messages.size(), 1);
  EXPECT_TRUE(console.dialogs.messages[0].contains(QStringLiteral("1201")));
  EXPECT_TRUE(console.find<QPushButton>("BtEnvia")->isEnabled());
}

TEST_F(SendCycle, APageWithoutComposerResendsTheLastText) {
  console.select("ESC.17");
  send();
  console.select("ESC.05");  // a page without a composer
  send();
  EXPECT_EQ(console.link.sent(), (std::vector<std::string>{"\x1b.17ABC}", "\x1b.17ABC}"}));
}

TEST_F(SendCycle, AReplyRuleAsksForMoreBlocksAndTheLastReplyIsShown) {
  console.select("ESC.59");
  // Three scripted replies: the two '+' replies make CollectBlocks ask for more, and .]} ends it.
  console.link.replies = {".+0000A}", ".+0000B}", ".]}"};
  send();
  EXPECT_EQ(console.link.sent(), (std::vector<std::string>{"\x1b.17ABC}", "\x1b.++}", "\x1b.++}"}));
  EXPECT_EQ(console.form->replyText(), ".]}");
  EXPECT_EQ(shownReply(), QStringLiteral(".]}"));
  EXPECT_EQ(console.form->fields().text("EdTexto"), ".+0000A}\r\n.+0000B}\r\n.]}");
}

// "&Cancelar" interrupts the readings of ESC.15, ESC.16 and ESC.51 only.
TEST_F(SendCycle, CancelInterruptsOnlyTheReadingPages) {
  for (const char* page : {"ESC.15", "ESC.16", "ESC.51"}) {
    SCOPED_TRACE(page);
    // Calls, messages and the cancel flag are reset for each page, so each check sees only this
    // click.
    console.link.calls.clear();
    console.dialogs.messages.clear();
    console.form->state().captureCancelled = false;
    console.select(page);
    const std::string before = console.form->replyText();
    // Enabled by hand, so the click reaches the handler whatever state the page left the button
    // in.
    console.find<QPushButton>("BtCancela")->setEnabled(true);
    console.find<QPushButton>("BtCancela")->click();
    EXPECT_EQ(console.link.sent(), std::vector<std::string>{"\x1b.41N}"});
    EXPECT_EQ(console.dialogs.messages, QStringList{QStringLiteral("Operação Cancelada")});
    EXPECT_EQ(console.form->replyText(), before);
    EXPECT_TRUE(console.form->statusText(2).isEmpty());
    EXPECT_TRUE(console.form->state().captureCancelled);
  }
  // On other pages the click also sets the flag and leaves the status text empty, but sends
  // nothing and shows no box.
  for (const char* page : {"ESC.01", "SNSN", "ESC.41"}) {
    SCOPED_TRACE(page);
    console.link.calls.clear();
    console.dialogs.messages.clear();
    console.form->state().captureCancelled = false;
    console.select(page);
    console.find<QPushButton>("BtCancela")->setEnabled(true);
    console.find<QPushButton>("BtCancela")->click();
    EXPECT_TRUE(console.link.sent().empty());
    EXPECT_TRUE(console.dialogs.messages.isEmpty());
    EXPECT_TRUE(console.form->statusText(2).isEmpty());
    EXPECT_TRUE(console.form->state().captureCancelled);
  }
}

// ------------------------------------------------------------ rules' events

constexpr FieldSpec kRulePage[] = {
    {"EdA", K::Edit, "A"},
    {"EdB", K::Edit, "B"},
    {"EdC", K::Edit, "C"},
    {"BtX", K::Button, "X"},
};
// Counted by CountExit and CountEntry; they are global, so the test resets them before acting.
int exits = 0;
int entries = 0;
void UpperA(Fields& f, ConsoleState&) {
  std::string t = f.text("EdA");
  // Cast to unsigned char because std::toupper on a negative char, as Windows-1252 bytes above
  // 0x7F are where char is signed, is undefined.
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  f.setText("EdA", t);
}
// Shows a box and puts the focus back on EdA, whatever field was next.
void BackToA(Fields& f, ConsoleState&) {
  f.showMessage("Data Inválida !");
  f.focus("EdA");
}
void CountExit(Fields&, ConsoleState&) {
  ++exits;
}
void CountEntry(Fields&, ConsoleState&) {
  ++entries;
}
void ClickX(Fields& f, ConsoleState& s) {
  // The caption follows s.qx; the test expects "3" on a window just started.
  f.setCaption("BtX", s.qx ? "3" : "2", "clRed");
}
// Each entry binds a control and an event to a rule; EdC has one rule for entering and one for
// leaving.
constexpr Handler kRules[] = {
    {"EdA", Event::Exit, UpperA},    {"EdB", Event::Exit, BackToA},
    {"EdC", Event::Exit, CountExit}, {"EdC", Event::Enter, CountEntry},
    {"BtX", Event::Click, ClickX},
};

TEST(PageRules, RunOnLeavingEnteringAndClicking) {
  // Only page 17 is replaced, with the rule fields and no composer.
  Console console({{17, {17, kRulePage, nullptr, kRules}}});
  console.start();
  console.open();
  console.select("ESC.17");
  auto* a = console.find<QLineEdit>("EdA");
  auto* b = console.find<QLineEdit>("EdB");
  auto* c = console.find<QLineEdit>("EdC");
  exits = entries = 0;

  a->setFocus();
  QTest::keyClicks(a, "abc");
  // Leaving EdA runs UpperA, so "abc" reads "ABC".
  b->setFocus();
  EXPECT_EQ(a->text(), QStringLiteral("ABC"));

  // A rule that puts the focus back: the field it was going to is neither
  // entered nor left.
  c->setFocus();
  EXPECT_EQ(console.dialogs.messages, QStringList{QStringLiteral("Data Inválida !")});
  EXPECT_EQ(console.focused(), a);
  // Both counters stay at zero because EdC was never reached.
  EXPECT_EQ(entries, 0);
  EXPECT_EQ(exits, 0);

  // A second try from EdA reaches EdC, so its enter rule counts once.
  c->setFocus();
  EXPECT_EQ(entries, 1);
  // Leaving for "&Enviar" runs the rule before the send.
  QTest::mouseClick(console.find<QPushButton>("BtEnvia"), Qt::LeftButton);
  EXPECT_EQ(exits, 1);

  console.find<QPushButton>("BtX")->click();
  EXPECT_EQ(console.find<QPushButton>("BtX")->text(), QStringLiteral("3"));
}

}  // namespace
}  // namespace talpex::shell::testing
