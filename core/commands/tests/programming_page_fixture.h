// A command page of the window as it starts: every control of the page's
// table holds its initial text or choice. Radio buttons can be selected as
// the window would (the others of their group go off), and the page's
// handlers and composer run as the window runs them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "commands/registry.h"
#include "page/tests/map_fields.h"
#include "velto/cp1252.h"

namespace talpex::testing {

class PageUnderTest : public MapFields {
 public:
  explicit PageUnderTest(int number) : page_(FindCommand(number)) {
    if (page_ == nullptr) throw std::invalid_argument("no page " + std::to_string(number));
    for (const FieldSpec& spec : page_->fields) {
      switch (spec.kind) {
        case FieldKind::Check:
        case FieldKind::Radio:
          checks[spec.name] = std::string_view(spec.initial) == "1";
          break;
        case FieldKind::Combo:
          texts[spec.name] = Cp1252(Item(spec.initial, spec.shownItem));
          break;
        case FieldKind::Button:
        case FieldKind::Group:
          break;
        default:
          texts[spec.name] = Cp1252(spec.initial);
      }
    }
  }

  const CommandPage& page() const { return *page_; }

  // Selects a radio button: the other buttons of its group go off.
  void Select(std::string_view name) {
    const FieldSpec& chosen = Spec(name);
    for (const FieldSpec& spec : page_->fields) {
      if (spec.kind == FieldKind::Radio && std::string_view(spec.group) == chosen.group)
        checks[spec.name] = false;
    }
    checks[std::string(name)] = true;
  }

  // Runs the page's handlers of the control and event, as the window does.
  void Run(std::string_view control, Event event) {
    for (const Handler& handler : page_->handlers) {
      if (handler.control == control && handler.event == event) handler.run(*this, state);
    }
  }

  // Ticks or unticks a check box and runs its click handlers.
  void Click(std::string_view box, bool on) {
    setChecked(box, on);
    Run(box, Event::Click);
  }

  Composition Compose() { return page_->compose(*this, state); }

  // The composed command text after its ESC byte (which must be there).
  std::string Sent() {
    const Composition c = Compose();
    EXPECT_TRUE(c.send);
    EXPECT_TRUE(c.tail.empty());
    if (c.text.empty() || c.text[0] != '\x1b') {
      ADD_FAILURE() << "no ESC in front: " << c.text;
      return c.text;
    }
    return c.text.substr(1);
  }

  const FieldSpec& Spec(std::string_view name) const {
    for (const FieldSpec& spec : page_->fields) {
      if (spec.name == name) return spec;
    }
    throw std::invalid_argument("no control " + std::string(name));
  }

  ConsoleState state;

  static std::string Cp1252(std::string_view utf8) {
    auto bytes = velto::Utf8ToCp1252(utf8);
    if (!bytes) throw std::invalid_argument("not Windows-1252: " + std::string(utf8));
    return *bytes;
  }

  // Item n of a "\n"-separated list.
  static std::string Item(std::string_view items, int n) {
    for (; n > 0; --n) items.remove_prefix(std::min(items.size(), items.find('\n') + 1));
    return std::string(items.substr(0, items.find('\n')));
  }

 private:
  const CommandPage* page_;
};

inline std::string Spaces(std::size_t n) {
  return std::string(n, ' ');
}

}  // namespace talpex::testing
