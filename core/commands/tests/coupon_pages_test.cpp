// The coupon, voucher and cheque families hold their commands, and the rules
// they share with other pages act on their own fields only. The tables of
// every record are checked in record_tables_test.cpp.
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
