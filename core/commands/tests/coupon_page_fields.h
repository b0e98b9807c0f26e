// The controls of the coupon, voucher and cheque pages as a test window:
// every control holds its starting text or choice, every name a rule or
// composer touches is recorded, and rules are run through the pages' own
// handler tables.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "commands/registry.h"
#include "page/tests/map_fields.h"
#include "velto/cp1252.h"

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

class PageFields : public MapFields {
 public:
  PageFields() {
    for (auto family : {CouponCommands(), AuthCommands()})
      for (const CommandPage& page : family)
        for (const FieldSpec& spec : page.fields) Load(spec);
  }

  // Checks a radio button and clears the others of its frame, as a click does.
  void choose(std::string_view radio) {
    const FieldSpec* chosen = Find(radio);
    ASSERT_NE(chosen, nullptr) << radio;
    for (auto family : {CouponCommands(), AuthCommands()})
      for (const CommandPage& page : family)
        for (const FieldSpec& spec : page.fields)
          if (spec.kind == FieldKind::Radio && std::string_view(spec.group) == chosen->group)
            checks[spec.name] = false;
    checks[std::string(radio)] = true;
  }

  // Runs the handler a page registers for a control and event.
  void fire(int number, std::string_view control, Event event, ConsoleState& state) {
    const CommandPage* page = OwnPage(number);
    ASSERT_NE(page, nullptr) << number;
    for (const Handler& h : page->handlers) {
      if (h.control == control && h.event == event) {
        h.run(*this, state);
        return;
      }
    }
    FAIL() << "page " << number << " has no handler for " << control;
  }

  Composition compose(int number, ConsoleState& state) {
    const CommandPage* page = OwnPage(number);
    EXPECT_NE(page, nullptr) << number;
    if (page == nullptr || page->compose == nullptr) return {};
    return page->compose(*this, state);
  }

  mutable std::set<std::string, std::less<>> touched;  // every name read or written

  std::string text(std::string_view name) const override {
    touched.insert(std::string(name));
    return MapFields::text(name);
  }
  bool checked(std::string_view name) const override {
    touched.insert(std::string(name));
    return MapFields::checked(name);
  }
  void setText(std::string_view name, std::string_view t) override {
    touched.insert(std::string(name));
    MapFields::setText(name, t);
  }
  void setChecked(std::string_view name, bool on) override {
    touched.insert(std::string(name));
    MapFields::setChecked(name, on);
  }
  void setCaption(std::string_view name, std::string_view utf8, std::string_view color) override {
    touched.insert(std::string(name));
    MapFields::setCaption(name, utf8, color);
  }
  void focus(std::string_view name) override {
    touched.insert(std::string(name));
    MapFields::focus(name);
  }

 private:
  static const FieldSpec* Find(std::string_view name) {
    for (auto family : {CouponCommands(), AuthCommands()})
      for (const CommandPage& page : family)
        for (const FieldSpec& spec : page.fields)
          if (name == spec.name) return &spec;
    return nullptr;
  }

  void Load(const FieldSpec& spec) {
    const std::string initial = velto::Utf8ToCp1252(spec.initial).value_or("?");
    switch (spec.kind) {
      case FieldKind::Check:
      case FieldKind::Radio:
        checks[spec.name] = initial == "1";
        break;
      case FieldKind::Combo:
        texts[spec.name] = initial.substr(0, initial.find('\n'));
        break;
      case FieldKind::Button:
      case FieldKind::Group:
        break;
      default:
        texts[spec.name] = initial;
    }
  }
};

}  // namespace talpex::testing
