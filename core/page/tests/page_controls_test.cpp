/*
 * Drives PageControls over two static pages to check start texts, radio grouping, rule dispatch,
 * which state a rule receives, touched recording and clock-driven texts. Page 99 carries the
 * fields, three handlers and a composer. Page 98 only repeats the radio group name "Grupo", so the
 * tests can show that groups stay within their page.
 */
#include "page/page_controls.h"

#include <gtest/gtest.h>

#include <cctype>

#include "page/field_builders.h"

namespace talpex {
namespace {

using namespace fields;

// Appends an "x" on each run, so the number of x's shows how many times the rule ran.
void CountClick(Fields& f, ConsoleState&) {
  f.setText("Cliques", f.text("Cliques") + "x");
}
void UpperOnExit(Fields& f, ConsoleState& s) {
  std::string t = f.text("Nome");
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  f.setText("Nome", t);
  // Raises the given state so a test can tell which ConsoleState a run used.
  ++s.unitPriceDecimals;
}
Composition ComposeName(Fields& f, ConsoleState&) {
  Composition c;
  // Builds the command from Nome and "2" when A2 is checked, else "1". It reads only Nome and A2,
  // which the touched test relies on.
  c.text = "\x1b.99" + f.text("Nome") + (f.checked("A2") ? "2" : "1") + "}";
  return c;
}

// Curta's shownItem 3 lies past its single item, so its start text is empty. The date and time
// fields start with "x" until activation.
constexpr FieldSpec kFirst[] = {
    Edit("Nome", "Nome", "Não", 10),
    Combo("Lista", "Lista", "um\nDOIS\ntrês", 1),
    Combo("Curta", "Curta", "só", 3),
    Check("Marca", "Marca", true),
    Radio("A1", "1", "Grupo", true),
    Radio("A2", "2", "Grupo"),
    Radio("B1", "1", "Outro", true),
    Button("Botao", "Ir"),
    Edit("Cliques", ""),
    With(kDateAtStart, Edit("Data", "Data", "x")),
    With(kShortDateAtStart, Edit("DataCurta", "Data", "x")),
    With(kTimeAtStart | kTimeOnSelect, Edit("Hora", "Hora", "x")),
    With(kInitialAtStart, Edit("Inicial", "Inicial", "0000")),
    With(kClearedOnSelect, Memo("Leitura", "")),
};
constexpr Handler kFirstRules[] = {
    {"Nome", Event::Exit, UpperOnExit},
    {"Marca", Event::Click, CountClick},
    {"A2", Event::Click, CountClick},
};
// A second page with a radio group of the same name.
constexpr FieldSpec kSecond[] = {Radio("C1", "1", "Grupo", true), Radio("C2", "2", "Grupo")};

constexpr CommandPage kPages[] = {
    {.number = 99, .fields = kFirst, .compose = ComposeName, .handlers = kFirstRules},
    {.number = 98, .fields = kSecond},
};

TEST(PageControls, ControlsStartAsTheWindowBuildsThem) {
  const PageControls p(kPages);
  EXPECT_EQ(p.text("Nome"), "N\xE3o");  // Windows-1252
  EXPECT_EQ(p.text("Lista"), "DOIS");   // the combo's shown item
  EXPECT_EQ(p.text("Curta"), "");       // shown item past the list
  EXPECT_TRUE(p.checked("Marca"));
  EXPECT_TRUE(p.checked("A1"));
  EXPECT_FALSE(p.checked("A2"));
  // A button holds no text, so load writes no entry for it.
  EXPECT_FALSE(p.texts.contains("Botao"));
  EXPECT_EQ(p.text("Data"), "x");
}

TEST(PageControls, ChoosingARadioUnchoosesOnlyItsGroupOnItsPage) {
  PageControls p(kPages);
  p.click("A2");
  EXPECT_FALSE(p.checked("A1"));
  EXPECT_TRUE(p.checked("A2"));
  EXPECT_TRUE(p.checked("B1"));  // another group
  EXPECT_TRUE(p.checked("C1"));  // a group of the same name on another page
  EXPECT_EQ(p.text("Cliques"), "x");
  // Nome still holds its converted start text, and the checked A2 adds "2".
  EXPECT_EQ(p.compose(99).text, "\x1b.99N\xE3o2}");
}

TEST(PageControls, RulesRunOnTheirEventWithTheModelsOrTheGivenState) {
  PageControls p(kPages);
  p.click("Marca");  // a check box flips, then its rule runs
  EXPECT_FALSE(p.checked("Marca"));
  EXPECT_EQ(p.text("Cliques"), "x");
  p.enter("Nome");
  EXPECT_EQ(p.text("Nome"), "N\xE3o");
  p.type("Nome", "abc");
  p.leave("Nome");
  EXPECT_EQ(p.text("Nome"), "ABC");
  // The exit rule ran once on the model's own state, raising 2 to 3.
  EXPECT_EQ(p.state.unitPriceDecimals, 3);
  ConsoleState other;
  EXPECT_EQ(p.run("Nome", Event::Exit, other), 1);
  // The given state changes instead, from its default 2 to 3, and the model's state stays 3.
  EXPECT_EQ(other.unitPriceDecimals, 3);
  EXPECT_EQ(p.state.unitPriceDecimals, 3);
  // No handler is registered for Lista's exit, so zero ran.
  EXPECT_EQ(p.run("Lista", Event::Exit), 0);
}

TEST(PageControls, WhatTheRulesTouchedIsRecorded) {
  PageControls p(kPages);
  // Cleared so that only the composer's reads remain.
  p.touched.clear();
  p.compose(99);
  // Only ComposeName's two reads appear.
  EXPECT_EQ(p.touched, (std::set<std::string, std::less<>>{"A2", "Nome"}));
  EXPECT_FALSE(p.compose(98).send);  // no composer: nothing to send
}

TEST(PageControls, ActivationAndChoiceWriteTheirTexts) {
  PageControls p(kPages);
  p.texts["Inicial"] = "1234";
  p.texts["Leitura"] = "antes";
  // Year 2024 gives "2024" in Data and "24" in DataCurta, and each other part is padded to two
  // digits.
  p.activate({.day = 5, .month = 3, .year = 2024, .hour = 9, .minute = 7, .second = 1});
  EXPECT_EQ(p.text("Data"), "05/03/2024");
  EXPECT_EQ(p.text("DataCurta"), "05/03/24");
  EXPECT_EQ(p.text("Hora"), "09:07:01");
  EXPECT_EQ(p.text("Inicial"), "0000");
  // Leitura has no activation flag, so it keeps "antes", while Inicial goes back to "0000".
  EXPECT_EQ(p.text("Leitura"), "antes");

  // The reading's unset fields keep their defaults. Selecting writes only Hora and empties and
  // hides Leitura, so Data keeps the activation date.
  p.select(99, {.hour = 23, .minute = 59, .second = 58});
  EXPECT_EQ(p.text("Hora"), "23:59:58");
  EXPECT_EQ(p.text("Leitura"), "");
  EXPECT_FALSE(p.visible.at("Leitura"));
  EXPECT_EQ(p.text("Data"), "05/03/2024");
}

}  // namespace
}  // namespace talpex
