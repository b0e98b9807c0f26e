// The decoded readings through the real window over a scripted printer:
// ESC.27 in Memo27, ESC.28 in Memo28, the reduction data of ESC.59 in InfoRZ.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "scripted_link.h"
#include "velto/cp1252.h"

namespace talpex::shell::testing {
namespace {

class ReadingsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    console.start();
    console.open();
  }
  void send() { console.find<QPushButton>("BtEnvia")->click(); }
  QPlainTextEdit* memo(const char* name) { return console.find<QPlainTextEdit>(name); }
  QString reply() { return memo("MemoResposta")->toPlainText(); }

  Console console;
};

// A reply with `text` from position `at` on (1-based), blanks before it.
std::string Place(std::string reply, std::size_t at, const std::string& text) {
  if (reply.size() < at - 1 + text.size()) reply.resize(at - 1 + text.size(), ' ');
  reply.replace(at - 1, text.size(), text);
  return reply;
}

TEST_F(ReadingsWindow, TotalsAreDecodedIntoMemo27AndARefusalLeavesThem) {
  console.select("ESC.27");
  EXPECT_FALSE(memo("Memo27")->isVisible());
  console.find<QRadioButton>("Tipo27_G")->setChecked(true);
  std::string g = Place(".+0001G", 8, "0012003400560007");
  g = Place(g, 28, "010");
  g = Place(g, 104, "0003") + "}";
  console.link.replies = {g};
  send();

  EXPECT_EQ(console.link.sent(), std::vector<std::string>{"\x1b.27G}"});
  ASSERT_TRUE(memo("Memo27")->isVisible());
  const QStringList lines = memo("Memo27")->toPlainText().split(u'\n');
  ASSERT_EQ(lines.size(), 17);
  EXPECT_EQ(lines[0], QStringLiteral("No. do ECF:001"));
  EXPECT_EQ(lines[1], QStringLiteral("COO Inicial:0012"));
  EXPECT_EQ(lines[6], QStringLiteral("Versão:010"));
  EXPECT_EQ(lines[16], QStringLiteral("Contador Reimpressão Vinculados :0003"));
  EXPECT_EQ(reply(), QString::fromStdString(g));  // the raw reply as well

  const QString decoded = memo("Memo27")->toPlainText();
  console.link.replies = {".-0004Comando n\xE3o dispon\xEDvel nesta linha de ECF}"};
  send();
  EXPECT_EQ(memo("Memo27")->toPlainText(), decoded);
  EXPECT_TRUE(memo("Memo27")->isVisible());
  EXPECT_EQ(reply(), QStringLiteral(".-0004Comando não disponível nesta linha de ECF}"));
}

TEST_F(ReadingsWindow, TransactionStatusShowsAmountsWithTheSystemMarks) {
  console.select("ESC.28");
  console.link.replies = {".-0001Comando inexistente}"};
  send();
  EXPECT_FALSE(memo("Memo28")->isVisible());  // refused: still hidden

  std::string general = Place(".+0042003", 22, "000000012345");  // Total Bruto left blank
  general = Place(general, 125, "N") + "}";
  console.link.replies = {general};
  send();
  EXPECT_EQ(console.link.sent().back(), "\x1b.28}");
  ASSERT_TRUE(memo("Memo28")->isVisible());
  const QStringList lines = memo("Memo28")->toPlainText().split(u'\n');
  const QLocale system = QLocale::system();
  const QString g = system.groupSeparator();
  const QString amount = u'0' + g + QStringLiteral("000") + g + QStringLiteral("000") + g +
                         QStringLiteral("123") + system.decimalPoint() + QStringLiteral("45");
  ASSERT_GE(lines.size(), 9);
  EXPECT_EQ(lines[0], QStringLiteral("Sequencial de Sincronização:0042"));
  EXPECT_EQ(lines[6], QStringLiteral("Total Líquido:") + amount);
  EXPECT_EQ(lines[7], QStringLiteral("Valor do Cupom :000000012345"));
  EXPECT_EQ(lines[8], QStringLiteral("Valor do Pagamento:            "));
  EXPECT_EQ(lines.back(), QStringLiteral("Vinculado aberto :N"));

  // Selecting the page again hides and clears the decoded lines.
  console.select("ESC.27");
  console.select("ESC.28");
  EXPECT_FALSE(memo("Memo28")->isVisible());
  EXPECT_TRUE(memo("Memo28")->toPlainText().isEmpty());
}

TEST_F(ReadingsWindow, ReductionDataIsCollectedBlockByBlockIntoInfoRZ) {
  console.select("ESC.59");
  // A record of 2132 bytes in blocks of 120 data characters.
  std::string record(2132, ' ');
  record.replace(21, 8, "VELTO QX");
  record.replace(167, 4, "0007");
  record.replace(361 + 23 * 2, 23, "T01  000000000000001234");
  record.replace(361 + 23 * 3, 23, std::string(23, '\0'));
  console.link.replies.clear();
  for (std::size_t at = 0; at < record.size(); at += 120) {
    console.link.replies.push_back(".+0001" + record.substr(at, 120) + "}");
  }
  const std::size_t blocks = console.link.replies.size();
  console.link.replies.push_back(".]}");
  send();

  const std::vector<std::string> sent = console.link.sent();
  ASSERT_EQ(sent.size(), blocks + 1);
  EXPECT_EQ(sent[0].substr(0, 4), "\x1b.59");
  EXPECT_EQ(sent.back(), "\x1b.++}");
  EXPECT_EQ(reply(), QStringLiteral(".]}"));
  const QString info = memo("InfoRZ")->toPlainText();
  EXPECT_TRUE(info.startsWith(QStringLiteral("Modelo:           VELTO QX")));
  EXPECT_TRUE(info.contains(QStringLiteral("\nCRZ:              0007\n")));
  // The list ends at the first entry whose first byte is zero.
  EXPECT_TRUE(info.trimmed().endsWith(QStringLiteral("Totalizadores:\n\nT01   000000000000001234")))
      << info.right(80).toStdString();
  EXPECT_EQ(console.focused(), memo("InfoRZ"));

  // A reading that ends in a refusal leaves the record shown.
  console.link.calls.clear();
  console.link.replies = {".+0001ABC}", ".-0015Seq\xFC\xEAncia de comandos inv\xE1lida}"};
  send();
  EXPECT_EQ(console.link.sent().size(), 2u);
  EXPECT_EQ(memo("InfoRZ")->toPlainText(), info);
  EXPECT_EQ(reply(), QStringLiteral(".-0015Seqüência de comandos inválida}"));
}

// A printer (or a line fault) that answers every continuation request with
// another block: the send cycle stops the reading once the record is full
// and many more blocks have come, tells the operator, shows the last reply
// and interrupts the printer's reading.
TEST_F(ReadingsWindow, AReductionReadingWithoutEndIsStoppedAndThePrinterInterrupted) {
  console.select("ESC.59");
  const std::string block = ".+0000" + std::string(120, 'A') + "}";
  std::size_t exchanges = 0;
  console.link.duringSend = [&] {
    // Only so that a loop without end ends for this test: a refusal after
    // ten thousand blocks.
    console.link.replies.assign(1, ++exchanges < 10000 ? block : std::string(".-9999}"));
  };
  send();

  const std::vector<std::string> sent = console.link.sent();
  ASSERT_GE(sent.size(), 3u);
  EXPECT_LT(sent.size(), 200u);
  EXPECT_EQ(sent.front().substr(0, 4), "\x1b.59");
  EXPECT_EQ(sent[sent.size() - 2], "\x1b.++}");
  EXPECT_EQ(sent.back(), "\x1b.41N}");
  ASSERT_EQ(console.dialogs.messages.size(), 1);
  EXPECT_TRUE(console.dialogs.messages[0].contains(QStringLiteral("interrompida")))
      << console.dialogs.messages[0].toStdString();
  EXPECT_EQ(reply(), QString::fromStdString(block));
  EXPECT_EQ(console.form->replyText(), block);
  EXPECT_TRUE(memo("InfoRZ")->toPlainText().isEmpty());
  EXPECT_TRUE(console.find<QPushButton>("BtEnvia")->isEnabled());
  EXPECT_EQ(console.form->cursor().shape(), Qt::ArrowCursor);
}

// The five bytes Windows-1252 leaves undefined, in a reply: the decoded memo
// shows them as their C1 controls and every other character as it was - its
// accented labels above all - and the reply area shows the reply as sent.
TEST_F(ReadingsWindow, UndefinedBytesShowAsControlsAndLeaveTheRestIntact) {
  const std::string undefined = "\x81\x8D\x8F\x90\x9D";
  // Each reply holds "X" where the bytes go; the same reply with the bytes
  // in their place must read the same once they are taken for "X" again.
  std::string totals = ".+00013VELXOXXXX12345";  // ESC.27 type 3: Marca, Número de série
  totals.resize(108, '0');
  totals += "}";
  const std::string status = Place(Place(".+0042003", 11, "ABXXXXXC"), 125, "N") + "}";
  struct Case {
    const char* page;
    const char* memo;
    std::string reply;
  };
  const Case cases[] = {{"ESC.27", "Memo27", totals}, {"ESC.28", "Memo28", status}};
  auto asX = [&](QString text) {
    for (const char b : undefined) text.replace(QChar(static_cast<unsigned char>(b)), u'X');
    return text;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    console.select(c.page);
    if (std::string_view(c.page) == "ESC.27") {
      console.find<QRadioButton>("Tipo27_3")->setChecked(true);
    }
    std::string marked = c.reply;
    std::size_t next = 0;
    for (char& ch : marked) {
      if (ch == 'X') ch = undefined[next++ % undefined.size()];
    }
    console.link.replies = {c.reply};
    send();
    const QString clean = memo(c.memo)->toPlainText();
    const QString cleanReply = reply();
    console.link.replies = {marked};
    send();
    const QString shown = memo(c.memo)->toPlainText();

    EXPECT_NE(shown, clean);
    EXPECT_TRUE(shown.contains(QChar(0x81)));
    EXPECT_EQ(asX(shown), clean) << shown.toStdString();
    EXPECT_EQ(console.form->replyText(), marked);
    EXPECT_EQ(reply(), QString::fromStdString(velto::Cp1252ToUtf8(marked)));
    EXPECT_EQ(asX(reply()), cleanReply);
  }
  const QStringList totalsLines = memo("Memo27")->toPlainText().split(u'\n');
  ASSERT_GE(totalsLines.size(), 3);
  EXPECT_EQ(totalsLines[1], QStringLiteral("Marca:VEL\u0081O"));
  EXPECT_EQ(totalsLines[2], QStringLiteral("Número de série:\u008D\u008F\u0090\u009D12345"));

  // InfoRZ: the record of ESC.59.
  console.select("ESC.59");
  std::string record(2132, ' ');
  record.replace(21, 8, "VEL\x81O QX");
  console.link.replies.clear();
  for (std::size_t at = 0; at < record.size(); at += 120) {
    console.link.replies.push_back(".+0001" + record.substr(at, 120) + "}");
  }
  console.link.replies.push_back(".]}");
  send();
  const QString info = memo("InfoRZ")->toPlainText();
  EXPECT_TRUE(info.startsWith(QStringLiteral("Modelo:           VEL\u0081O QX")))
      << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("\nUsuário Nº:       ")));
}

}  // namespace
}  // namespace talpex::shell::testing
