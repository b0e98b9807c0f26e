// A command page of the window as it starts, in the console's page model,
// with the checks the command tests share: the composed text after its ESC,
// a control of the page by name.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "commands/registry.h"
#include "page/page_controls.h"
#include "velto/cp1252.h"

namespace talpex::testing {

class PageUnderTest : public PageControls {
 public:
  explicit PageUnderTest(int number) : PageControls(Page(number)) {}

  const CommandPage& page() const { return *PageControls::page(0); }

  // Selects a radio button: the other buttons of its group go off.
  void Select(std::string_view name) { choose(name); }

  // Runs the page's handlers of the control and event, as the window does.
  void Run(std::string_view control, Event event) { run(control, event); }

  // Ticks or unticks a check box and runs its click handlers.
  void Click(std::string_view box, bool on) {
    setChecked(box, on);
    run(box, Event::Click);
  }

  Composition Compose() { return page().compose(*this, state); }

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
    if (const FieldSpec* found = spec(name)) return *found;
    throw std::invalid_argument("no control " + std::string(name));
  }

  static std::string Cp1252(std::string_view utf8) {
    auto bytes = velto::Utf8ToCp1252(utf8);
    if (!bytes) throw std::invalid_argument("not Windows-1252: " + std::string(utf8));
    return *bytes;
  }

 private:
  static const CommandPage& Page(int number) {
    const CommandPage* page = FindCommand(number);
    if (page == nullptr) throw std::invalid_argument("no page " + std::to_string(number));
    return *page;
  }
};

inline std::string Spaces(std::size_t n) {
  return std::string(n, ' ');
}

}  // namespace talpex::testing
