/*
 * Replays each table-driven case on a freshly started and opened window: selects the page with
 * WindowDriver, turns each step into operator action, checks the fields shown, then presses
 * "&Enviar" with the mouse and expects exactly the case's one command on the link and no box.
 */
#include "window_cases.h"

#include <gtest/gtest.h>

#include "scripted_link.h"
#include "window_driver.h"

namespace talpex::shell::testing {

void RunWindowCases(std::span<const WindowCase> cases) {
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    Console console;  // each case on a window as it starts
    console.start();
    console.open();
    WindowDriver ui(*console.form);
    ui.select(c.page);
    for (const WindowStep& s : c.steps) {
      // Each step's UTF-8 text is converted once; Spin reads it with toInt, which gives 0 for text
      // that is not a number.
      const QString text = QString::fromUtf8(s.text);
      switch (s.kind) {
        case WindowStep::Fill:
          ui.fill(s.control, text);
          break;
        case WindowStep::Pass:
          ui.pass(s.control);
          break;
        case WindowStep::Set:
          console.form->fields().setShownText(s.control, text);
          break;
        case WindowStep::Click:
          ui.click(s.control);
          break;
        case WindowStep::Choose:
          ui.choose(s.control, text);
          break;
        case WindowStep::Spin:
          ui.spin(s.control, text.toInt());
          break;
      }
    }
    for (const auto& [field, text] : c.shown) {
      EXPECT_EQ(ui.shown(field), QString::fromUtf8(text)) << field;
    }
    ui.send();
    EXPECT_EQ(console.link.sent(), std::vector<std::string>{c.sent});
    EXPECT_TRUE(console.dialogs.messages.isEmpty())
        << console.dialogs.messages.join(' ').toStdString();
  }
}

}  // namespace talpex::shell::testing
