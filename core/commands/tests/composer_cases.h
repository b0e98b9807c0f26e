// Composer cases: a page as the window starts it, the fields a case sets,
// then "&Enviar"'s composer; the command text and tail are checked, and the
// composer may show no box (composition never reports).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <type_traits>

#include "page/page_model.h"

namespace talpex::testing {

// The printer line a case is composed on; every: on all four.
struct LineChoice {
  PrinterLine line;
  bool qx;
  bool every = false;
};
inline constexpr LineChoice kPirelQX{PrinterLine::Pirel, true};
inline constexpr LineChoice kPirel{PrinterLine::Pirel, false};
inline constexpr LineChoice kKovaQX{PrinterLine::Kova, true};
inline constexpr LineChoice kKova{PrinterLine::Kova, false};
inline constexpr LineChoice kEveryLine{PrinterLine::Pirel, true, true};

// Page is the test's page model: built from the case's number when it can
// be, else holding every page it knows.
template <class Page>
struct ComposerCase {
  const char* what;
  int number;
  LineChoice line;
  std::function<void(Page&)> setup;
  std::string text;  // after the ESC byte
  std::string tail = "";
};

template <class Page>
void RunComposerCases(std::span<const ComposerCase<Page>> cases) {
  for (const ComposerCase<Page>& c : cases) {
    SCOPED_TRACE(c.what);
    for (const LineChoice line :
         c.line.every ? std::vector{kKova, kKovaQX, kPirel, kPirelQX} : std::vector{c.line}) {
      SCOPED_TRACE(std::string(line.line == PrinterLine::Kova ? "Kova" : "Pirel") +
                   (line.qx ? " QX" : ""));
      auto page = [&] {
        if constexpr (std::is_constructible_v<Page, int>) {
          return Page(c.number);
        } else {
          return Page();
        }
      }();
      page.state.line = line.line;
      page.state.qx = line.qx;
      if (c.setup) c.setup(page);
      const Composition out = page.compose(c.number);
      EXPECT_TRUE(out.send);
      EXPECT_EQ(out.text, "\x1b" + c.text);
      EXPECT_EQ(out.tail, c.tail);
      EXPECT_TRUE(page.messages.empty()) << page.messages.front();
    }
  }
}

// The same for a list written in place.
template <class Page>
void RunComposerCases(std::initializer_list<ComposerCase<Page>> cases) {
  RunComposerCases(std::span<const ComposerCase<Page>>(cases.begin(), cases.size()));
}

}  // namespace talpex::testing
