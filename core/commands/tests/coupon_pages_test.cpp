// The page tables of the coupon, voucher and cheque families agree with the
// composers and rules that read them: a name misspelt on either side shows
// up here rather than as an empty piece in a command.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "commands/auth_commands.h"
#include "commands/coupon_commands.h"
#include "coupon_page_fields.h"
#include "text/entry_rules.h"

namespace talpex {
namespace {

using testing::OwnControlNames;
using testing::PageFields;

TEST(CouponPages, FamiliesHoldTheirCommands) {
  std::set<int> coupon, auth;
  for (const CommandPage& page : CouponCommands()) coupon.insert(page.number);
  for (const CommandPage& page : AuthCommands()) auth.insert(page.number);
  EXPECT_EQ(coupon, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 17, 19}));
  EXPECT_EQ(auth, (std::set<int>{20, 21, 22, 24, 25, 26}));
  for (auto family : {CouponCommands(), AuthCommands()})
    for (const CommandPage& page : family) {
      EXPECT_NE(page.compose, nullptr) << page.number;
      EXPECT_EQ(FindCommand(page.number), &page) << page.number;
    }
}

TEST(CouponPages, ControlsAreUniqueAndWellGrouped) {
  std::set<std::string> seen;
  for (auto family : {CouponCommands(), AuthCommands()})
    for (const CommandPage& page : family) {
      std::map<std::string, FieldKind> own;
      for (const FieldSpec& spec : page.fields) {
        EXPECT_TRUE(seen.insert(spec.name).second) << spec.name << " appears twice";
        own[spec.name] = spec.kind;
        EXPECT_TRUE(velto::Utf8ToCp1252(spec.initial).has_value()) << spec.name;
      }
      for (const FieldSpec& spec : page.fields) {
        if (spec.kind == FieldKind::Radio) {
          EXPECT_STRNE(spec.group, "") << spec.name << " belongs to no group";
        }
        if (*spec.group != '\0') {
          EXPECT_EQ(own.count(spec.group), 1u) << spec.name << " sits in a missing frame";
          EXPECT_EQ(own[spec.group], FieldKind::Group) << spec.name;
        }
      }
      for (const Handler& h : page.handlers)
        EXPECT_EQ(own.count(h.control), 1u)
            << "page " << page.number << " handles " << h.control << ", not on the page";
    }
}

// Runs a page's composer and rules with every choice of every radio button
// and box, with the starting texts and with every text filled, in every
// printer line, so that each branch reads its names.
void RunEveryWay(const CommandPage& page, std::set<std::string, std::less<>>& touched) {
  std::vector<const FieldSpec*> choices = {nullptr};
  for (const FieldSpec& spec : page.fields)
    if (spec.kind == FieldKind::Radio || spec.kind == FieldKind::Check) choices.push_back(&spec);
  for (PrinterLine line : {PrinterLine::Kova, PrinterLine::Pirel})
    for (bool qx : {false, true})
      for (int decimals : {2, 3})
        for (bool filled : {false, true})
          for (const FieldSpec* choice : choices) {
            PageFields f;
            ConsoleState state{line, qx, decimals};
            if (filled)
              for (auto& [name, text] : f.texts) text = "1";
            if (choice != nullptr && choice->kind == FieldKind::Radio) f.choose(choice->name);
            if (choice != nullptr && choice->kind == FieldKind::Check)
              f.checks[choice->name] = true;
            f.compose(page.number, state);
            for (const Handler& h : page.handlers) f.fire(page.number, h.control, h.event, state);
            touched.insert(f.touched.begin(), f.touched.end());
          }
}

// The "no" button of a yes/no pair is never read: its partner says it all.
bool IsNoButton(std::string_view name) {
  for (std::string_view no : {"RadioButton2", "Nao1_12", "Nao2_12", "Nao11", "Nao20", "Nao20_2"})
    if (name == no) return true;
  return false;
}

TEST(CouponPages, ComposersAndRulesReadOnlyTabledNames) {
  const auto known = OwnControlNames();
  std::set<std::string, std::less<>> touched;
  for (auto family : {CouponCommands(), AuthCommands()})
    for (const CommandPage& page : family) RunEveryWay(page, touched);
  for (const std::string& name : touched) EXPECT_EQ(known.count(name), 1u) << name;
  // Every data control of the pages is read by something.
  for (auto family : {CouponCommands(), AuthCommands()})
    for (const CommandPage& page : family)
      for (const FieldSpec& spec : page.fields)
        if (spec.kind != FieldKind::Group && spec.kind != FieldKind::Button &&
            !IsNoButton(spec.name)) {
          EXPECT_EQ(touched.count(spec.name), 1u) << spec.name << " is never read";
        }
}

// The rules other families register on their own pages' controls act only
// on this family's fields.
TEST(CouponPages, RulesSharedWithOtherPagesTouchOnlyTheirField) {
  struct Case {
    void (*run)(Fields&, ConsoleState&);
    const char* target;
    std::string typed, shown;
  } cases[] = {
      {Writes<FormatWholeNumber, "EdItem", "000">, "EdItem", "4", "004"},  // from ESC.60's Item60
      {Pads<WriteBackPadDigits, "EdBanco", 3>, "EdBanco", "33", "033"},  // from ESC.51's EdBanco51
      {Writes<FormatDecimal, "EdValor24", "0.00">, "EdValor24", "9",
       "9,00"},  // from ESC.51's EdValor51
  };
  for (const Case& c : cases) {
    PageFields f;
    ConsoleState state;
    f.texts[c.target] = c.typed;
    f.touched.clear();
    c.run(f, state);
    EXPECT_EQ(f.texts[c.target], c.shown);
    EXPECT_EQ(f.touched, (std::set<std::string, std::less<>>{c.target}));
  }
}

}  // namespace
}  // namespace talpex
