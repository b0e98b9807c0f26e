// The controls of the coupon, voucher and cheque pages as a test window: the
// console's page model over both families, with a check that a rule a test
// fires is one the page registers.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "commands/registry.h"
#include "page/page_controls.h"

namespace talpex::testing {

inline std::span<const CommandPage> OwnFamily(int number) {
  return number >= 20 && number <= 26 ? AuthCommands() : CouponCommands();
}

// The page of a command of these two families (null when neither has it).
inline const CommandPage* OwnPage(int number) {
  for (const CommandPage& page : OwnFamily(number)) {
    if (page.number == number) return &page;
  }
  return nullptr;
}

// Every control name of both families.
inline std::set<std::string, std::less<>> OwnControlNames() {
  std::set<std::string, std::less<>> names;
  for (auto family : {CouponCommands(), AuthCommands()})
    for (const CommandPage& page : family)
      for (const FieldSpec& spec : page.fields) names.insert(spec.name);
  return names;
}

class PageFields : public PageControls {
 public:
  PageFields() {
    for (auto family : {CouponCommands(), AuthCommands()})
      for (const CommandPage& page : family) load(page);
  }

  // Runs the handler a page registers for a control and event.
  void fire(int number, std::string_view control, Event event, ConsoleState& with) {
    ASSERT_NE(OwnPage(number), nullptr) << number;
    if (run(control, event, with) == 0) ADD_FAILURE() << "no handler for " << control;
  }
};

}  // namespace talpex::testing
