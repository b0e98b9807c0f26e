// Choosing a page, and the model-line rule.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTime>
#include <QToolButton>
#include <set>

#include "commands/registry.h"
#include "page/field_builders.h"
#include "scripted_link.h"

namespace talpex::shell::testing {
namespace {

using namespace fields;

QString Number(int n) {
  return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

TEST(PageSelection, HasSixtyThreePagesWithTheirSelectorsAndNumbers) {
  Console console;
  console.start();
  const auto pages = AllCommands();
  ASSERT_EQ(pages.size(), 63u);
  std::set<int> numbers;
  for (const CommandPage* record : pages) numbers.insert(record->number);
  EXPECT_EQ(numbers.size(), 63u);
  EXPECT_FALSE(numbers.count(37));
  EXPECT_FALSE(numbers.count(52));
  EXPECT_EQ(console.find<QStackedWidget>("")->count(), 63);
  EXPECT_NE(console.find<QWidget>("TabSheet59"), nullptr);  // the page of ESC.49
  EXPECT_NE(console.find<QWidget>("TabSheet37"), nullptr);  // the page of ESC.55
}

// Every page: the number, the description in the tooltip and the third panel,
// the state of "&Cancelar", and where the focus goes on the real pages.
TEST(PageSelection, EveryPageSetsItsNumberDescriptionAndButtons) {
  Console console;
  console.start();
  console.open();
  auto* cancel = console.find<QPushButton>("BtCancela");
  auto* stack = console.find<QStackedWidget>("");
  const std::set<int> cancelPages = {15, 16, 65};
  int index = 0;
  for (const CommandPage* record : AllCommands()) {
    const Selector& row = record->selector;
    SCOPED_TRACE(row.caption);
    // Start each selection from another page with both buttons off.
    console.select(index == 0 ? "ESC.02" : "ESC.01");
    cancel->setEnabled(true);
    console.form->fields().focus("LinhaQX");  // where the focus was
    console.select(row.caption);

    EXPECT_EQ(stack->currentIndex(), index);
    EXPECT_EQ(stack->currentWidget()->objectName(), QString::fromUtf8(row.page));
    EXPECT_EQ(console.form->commandNumber(), Number(record->number));
    EXPECT_EQ(console.form->statusText(2), QString::fromUtf8(row.hint));
    EXPECT_EQ(console.find<QToolButton>(row.caption)->toolTip(), QString::fromUtf8(row.hint));
    EXPECT_EQ(cancel->isEnabled(), cancelPages.count(record->number) == 1);

    // The focus, with the pages as they start: the first checked of the
    // row's list, else its main entry, else where it was.
    const char* expected = *row.focus ? row.focus : "LinhaQX";
    for (const char* name : row.firstChecked) {
      if (name && console.form->fields().checked(name)) {
        expected = name;
        break;
      }
    }
    EXPECT_EQ(console.focused(), console.form->controls().at(expected).widget) << expected;
    ++index;
  }
}

// ESC.50 and ESC.51 turn "&Enviar" on; no other page touches it.
TEST(PageSelection, TwoPagesEnableTheSendButton) {
  Console console;
  console.start();
  console.open();
  auto* send = console.find<QPushButton>("BtEnvia");
  for (const char* page : {"ESC.50", "ESC.51", "ESC.49", "ESC.27", "SNSN"}) {
    console.select("ESC.01");
    send->setEnabled(false);
    console.select(page);
    const std::string name = page;
    EXPECT_EQ(send->isEnabled(), name == "ESC.50" || name == "ESC.51") << page;
  }
}

TEST(PageSelection, TheDescriptionsAreTheConsoleOwn) {
  Console console;
  console.start();
  console.open();
  console.select("ESC.61");
  EXPECT_EQ(console.form->commandNumber(), QStringLiteral("61"));
  EXPECT_EQ(console.form->statusText(2), QStringLiteral("Impressão de código de barras"));
  console.select("ESC.59");
  EXPECT_EQ(console.form->statusText(2), QStringLiteral("Apura Totais "));
  console.select("SNSN");
  EXPECT_EQ(console.form->commandNumber(), QStringLiteral("65"));
  EXPECT_TRUE(console.form->statusText(2).isEmpty());
}

// Test pages for the focus steps of pages whose own fields live elsewhere.
constexpr FieldSpec kPage8[] = {
    Radio("At08_00", "0", "A"),       Radio("At08_01", "1", "A"),  Radio("At08_02", "2", "A"),
    Radio("At08_09", "9", "A", true), Radio("At08_Fim", "F", "A"),
};
constexpr FieldSpec kPage35[] = {
    With(kTimeOnSelect, Masked("EdHora35", "Hora", "  :  :  ", "99:99:99;1; ", 8)),
};
constexpr FieldSpec kPage50[] = {
    Radio("Sim50", "Sim", "P"),
    Radio("Nao50", "Não", "P", true),
};
constexpr FieldSpec kPage30[] = {
    Radio("Sim30", "Sim", "C"),
    Radio("Nao30", "Não", "C"),
};

TEST(PageSelection, FocusGoesToThePageMainEntry) {
  Console console(
      {{8, {8, kPage8}}, {35, {35, kPage35}}, {50, {50, kPage50}}, {30, {30, kPage30}}});
  console.start();
  console.open();
  auto fieldsFocus = [&](const char* name) {
    return console.focused() == console.form->controls().at(name).widget;
  };

  console.select("ESC.15");
  EXPECT_TRUE(fieldsFocus("EdRedIni"));
  console.select("ESC.16");
  EXPECT_TRUE(fieldsFocus("EdDataIni"));
  console.select("ESC.23");
  EXPECT_TRUE(fieldsFocus("BtEnvia"));
  console.select("ESC.13");
  EXPECT_TRUE(fieldsFocus("Nao13"));  // "Sim" is not checked
  console.form->fields().setChecked("Sim13", true);
  console.select("ESC.14");
  EXPECT_TRUE(fieldsFocus("Nao14"));
  console.select("ESC.13");
  EXPECT_TRUE(fieldsFocus("Sim13"));

  // First checked of a list.
  console.select("ESC.08");
  EXPECT_TRUE(fieldsFocus("At08_09"));
  console.select("ESC.50");
  EXPECT_TRUE(fieldsFocus("Nao50"));

  // Nothing checked: the focus stays where it was.
  console.select("ESC.27");
  console.select("ESC.30");
  EXPECT_TRUE(fieldsFocus("BtEnvia"));
  // A page without a focus step leaves it too.
  console.form->fields().focus("LinhaQX");
  console.select("ESC.61");
  EXPECT_TRUE(fieldsFocus("LinhaQX"));

  // The capture page: "&Enviar", then the first checked of SN1 to SN3.
  console.select("SNSN");
  EXPECT_TRUE(fieldsFocus("SN1"));
  console.form->fields().setChecked("SN4", true);
  console.form->fields().setChecked("SN1", false);
  console.select("ESC.01");
  console.select("SNSN");
  EXPECT_TRUE(fieldsFocus("BtEnvia"));
}

TEST(PageSelection, Esc35RefreshesTheTimeAtEverySelection) {
  Console console({{35, {35, kPage35}}});
  console.start();
  console.open();
  console.select("ESC.35");
  const QString first = console.form->fields().shownText("EdHora35");
  EXPECT_TRUE(QTime::fromString(first, "HH:mm:ss").isValid()) << first.toStdString();
  console.form->fields().setText("EdHora35", "01:02:03");
  console.select("ESC.01");
  console.select("ESC.35");
  EXPECT_NE(console.form->fields().text("EdHora35"), "01:02:03");
  EXPECT_TRUE(console.focused() == console.form->controls().at("EdHora35").widget);
}

TEST(PageSelection, Esc28HidesTheDecodedLines) {
  Console console;
  console.start();
  console.open();
  console.form->fields().setText("Memo28", "linha decodificada");
  console.form->fields().setVisible("Memo28", true);
  console.select("ESC.28");
  auto* memo = console.find<QPlainTextEdit>("Memo28");
  EXPECT_FALSE(memo->isVisible());
  EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST(PageSelection, SelectingAPageResetsTheCaptureView) {
  Console console;
  console.start();
  console.open();
  console.select("SNSN");
  auto& f = console.form->fields();
  f.setVisible("Panelsn", false);
  f.setVisible("Memosn", true);
  f.setText("Memosn", "   ABC");
  f.setVisible("BtVolta", true);
  console.select("ESC.01");
  console.select("SNSN");
  EXPECT_TRUE(console.find<QWidget>("Panelsn")->isVisible());
  EXPECT_FALSE(console.find<QWidget>("Memosn")->isVisible());
  EXPECT_TRUE(console.find<QPlainTextEdit>("Memosn")->toPlainText().isEmpty());
  EXPECT_FALSE(console.find<QWidget>("BtVolta")->isVisible());
}

// Every control the page and model-line tables name exists once the
// command family that owns the page defines its fields.
TEST(PageSelection, TablesNameExistingControls) {
  Console console;
  TFormECF& form = console.start();
  EXPECT_TRUE(form.nameClashes().empty()) << form.nameClashes().front();
  EXPECT_TRUE(form.unresolvedHandlers().empty()) << form.unresolvedHandlers().front();
  for (const CommandPage* page : AllCommands()) {
    const Selector& row = page->selector;
    if (page->fields.empty()) continue;
    if (*row.focus) {
      EXPECT_TRUE(form.controls().find(row.focus)) << row.caption << " " << row.focus;
    }
    for (const char* name : row.firstChecked) {
      if (name) {
        EXPECT_TRUE(form.controls().find(name)) << row.caption << " " << name;
      }
    }
  }
}

// ------------------------------------------------------------- model line

// Every field only some printer lines accept, as the records give them.
std::vector<FieldSpec> ModelLineFields() {
  std::vector<FieldSpec> fields;
  for (const CommandPage* page : AllCommands()) {
    for (const FieldSpec& spec : page->fields) {
      if (spec.line != LineCondition::Any) fields.push_back(spec);
    }
  }
  return fields;
}

// The model-line rule written out case by case, apart from the code's own.
bool Accepts(LineCondition condition, PrinterLine line, bool qx) {
  struct Row {
    LineCondition condition;
    bool kovaQx, kova, pirelQx, pirel;  // enabled on each choice of the model line
  };
  static constexpr Row kRule[] = {
      {LineCondition::QX, true, false, true, false},
      {LineCondition::NotQX, false, true, false, true},
      {LineCondition::Kova, true, true, false, false},
      {LineCondition::Pirel, false, false, true, true},
  };
  for (const Row& row : kRule) {
    if (row.condition != condition) continue;
    if (line == PrinterLine::Kova) return qx ? row.kovaQx : row.kova;
    return qx ? row.pirelQx : row.pirel;
  }
  ADD_FAILURE() << "no rule for the condition " << static_cast<int>(condition);
  return false;
}

class ModelLine : public ::testing::Test {
 protected:
  void SetUp() override {
    console.start();
    console.open();
  }
  bool enabled(const char* name) { return console.form->controls().at(name).widget->isEnabled(); }
  // Every control of the table against the rule for this choice.
  void expectRule(PrinterLine line, bool qx) {
    for (const FieldSpec& spec : ModelLineFields()) {
      EXPECT_EQ(enabled(spec.name), Accepts(spec.line, line, qx))
          << spec.name << (line == PrinterLine::Kova ? " Kova" : " Pirel") << (qx ? " QX" : "");
    }
  }
  Console console;
};

TEST_F(ModelLine, TheWindowStartsAsPirelWithQXButTheItemFields) {
  // The start state is the rule for Pirel with QX, but for the two item
  // fields, which stay off until the model line is first chosen.
  for (const FieldSpec& spec : ModelLineFields()) {
    const std::string name = spec.name;
    const bool offUntilChosen = name == "Item02" || name == "Item60";
    EXPECT_EQ(enabled(spec.name), Accepts(spec.line, PrinterLine::Pirel, true) && !offUntilChosen)
        << name;
  }
  EXPECT_EQ(ModelLineFields().size(), 62u);
}

TEST_F(ModelLine, KovaAndQXFollowTheRule) {
  console.find<QRadioButton>("LinhaKova")->click();
  expectRule(PrinterLine::Kova, true);
  EXPECT_TRUE(enabled("Texto02"));
  EXPECT_FALSE(enabled("EdTexto2_51"));
  EXPECT_TRUE(enabled("W28"));

  console.find<QAbstractButton>("LinhaQX")->click();
  expectRule(PrinterLine::Kova, false);
  EXPECT_TRUE(enabled("EdTamcod"));
  EXPECT_FALSE(enabled("ESC12_GUILH2"));
  EXPECT_FALSE(enabled("Item60"));

  console.find<QRadioButton>("LinhaPirel")->click();
  expectRule(PrinterLine::Pirel, false);
  console.find<QAbstractButton>("LinhaQX")->click();
  expectRule(PrinterLine::Pirel, true);
  EXPECT_TRUE(enabled("Item02"));  // from the first click on, the item fields follow the rule
  EXPECT_TRUE(enabled("Item60"));
}

TEST_F(ModelLine, ClickingTheCheckedPirelChangesNothing) {
  console.find<QRadioButton>("LinhaPirel")->click();
  EXPECT_FALSE(enabled("Item02"));
  EXPECT_FALSE(enabled("Item60"));
  EXPECT_TRUE(console.find<QRadioButton>("LinhaPirel")->isChecked());
}

TEST_F(ModelLine, DisablingKeepsTextAndChoice) {
  auto& f = console.form->fields();
  f.setChecked("Tipo27_H", true);
  f.setText("Taxa60", "12,34");
  console.find<QAbstractButton>("LinhaQX")->click();
  console.find<QRadioButton>("LinhaKova")->click();
  EXPECT_FALSE(enabled("Tipo27_H"));
  EXPECT_TRUE(f.checked("Tipo27_H"));
  EXPECT_EQ(f.text("Taxa60"), "12,34");
  EXPECT_FALSE(console.form->state().qx);
  EXPECT_EQ(console.form->state().line, PrinterLine::Kova);
}

}  // namespace
}  // namespace talpex::shell::testing
