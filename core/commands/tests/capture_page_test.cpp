// The capture page's composer and the rules of its controls.
#include "capture/capture_page.h"

#include <gtest/gtest.h>

#include "commands/registry.h"
#include "page/tests/map_fields.h"

namespace talpex {
namespace {

// The page's controls as a map, with what the rules showed, hid and masked.
struct PageFields : testing::MapFields {
  // Each setMask call is kept by field name as a mask and a maximum length, so tests can tell
  // which fields got a mask.
  std::map<std::string, std::pair<std::string, int>, std::less<>> masks;

  void setMask(std::string_view name, std::string_view mask, int maxLength) override {
    masks[std::string(name)] = {std::string(mask), maxLength};
  }
  void choose(int mode) {
    // Checks exactly one of SN1 to SN5; any mode outside 1 to 5 leaves all five unchecked.
    for (int i = 1; i <= 5; ++i) checks["SN" + std::to_string(i)] = i == mode;
  }
};

const Handler& HandlerOf(std::string_view control, Event event) {
  const CommandPage* page = FindCommand(65);
  // Searches page 65's handlers for the control and event pair and throws when none matches, so a
  // missing rule fails the test instead of doing nothing.
  for (const Handler& h : page->handlers) {
    if (control == h.control && h.event == event) return h;
  }
  throw std::logic_error("no handler for " + std::string(control));
}

void Fire(PageFields& f, std::string_view control, Event event) {
  // Each firing gets a fresh ConsoleState, so no handler can pass state to the next one through
  // it.
  ConsoleState state;
  HandlerOf(control, event).run(f, state);
}

TEST(CapturePage, ComposerHandsTheChosenReadingToTheCapture) {
  ConsoleState state;
  for (int mode = 1; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    PageFields f;
    f.choose(mode);
    f.checks["SnSimplicado"] = mode == 3;
    const Composition c = FindCommand(65)->compose(f, state);
    EXPECT_FALSE(c.send);
    EXPECT_EQ(c.captureMode, mode);
    // Unlike ESC.15 and ESC.16, which send a space when not simplified, the capture page's
    // unsimplified flag is 'N'.
    EXPECT_EQ(c.captureFlag, mode == 3 ? 'S' : 'N');
    EXPECT_FALSE(f.visible.at("Panelsn"));
  }
  PageFields none;
  // With no SN box checked at all, the composer reports mode 0.
  EXPECT_EQ(FindCommand(65)->compose(none, state).captureMode, 0);
}

TEST(CapturePage, EachModePreparesItsRangeFields) {
  // Modes 1 and 6 have no range. Modes 2 and 4 are counters of 4 and 6 digits, running from all
  // zeros to all nines. Modes 3 and 5 start and end on the given date.
  EXPECT_FALSE(RangeSetupOf(1, "05/03/06"));
  EXPECT_FALSE(RangeSetupOf(6, "05/03/06"));
  struct Case {
    int mode;
    const char* first;
    const char* last;
    const char* mask;
    int maxLength;
  };
  for (const Case& c :
       {Case{2, "0000", "9999", "9999;0; ", 4}, Case{3, "05/03/06", "05/03/06", "99/99/99;1;_", 8},
        Case{4, "000001", "999999", "999999;0; ", 6},
        Case{5, "05/03/06", "05/03/06", "99/99/99;1;_", 8}}) {
    SCOPED_TRACE(c.mode);
    const auto setup = RangeSetupOf(c.mode, "05/03/06");
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->first, c.first);
    EXPECT_EQ(setup->last, c.last);
    EXPECT_STREQ(setup->mask, c.mask);
    EXPECT_EQ(setup->maxLength, c.maxLength);
  }
  const std::string today = TodayShortDate();
  ASSERT_EQ(today.size(), 8u);
  EXPECT_EQ(today[2], '/');
  EXPECT_EQ(today[5], '/');
}

TEST(CapturePage, EnteringFillsOnlyEmptyFieldsAndRadioClicksEmptyThem) {
  PageFields f;
  f.choose(2);
  Fire(f, "EdSnIni", Event::Enter);
  EXPECT_EQ(f.texts["EdSnIni"], "0000");
  EXPECT_EQ(f.texts["EdSnFim"], "9999");
  EXPECT_EQ(f.masks["EdSnIni"], (std::pair<std::string, int>{"9999;0; ", 4}));
  EXPECT_FALSE(f.masks.count("EdSnFim"));  // the last field never gets a mask

  // A field that already holds text is left alone when the other field is entered.
  f.texts["EdSnIni"] = "0012";
  Fire(f, "EdSnFim", Event::Enter);
  EXPECT_EQ(f.texts["EdSnIni"], "0012");

  // Another reading: both emptied by the click, refilled on entering.
  f.choose(4);
  // Clicking SN4 empties both range fields, so the next entry refills them with mode 4's six-digit
  // limits.
  Fire(f, "SN4", Event::Click);
  EXPECT_EQ(f.texts["EdSnIni"], "");
  EXPECT_EQ(f.texts["EdSnFim"], "");
  Fire(f, "EdSnFim", Event::Enter);
  EXPECT_EQ(f.texts["EdSnIni"], "000001");
  EXPECT_EQ(f.texts["EdSnFim"], "999999");

  // A date field holding only its mask's blanks counts as empty.
  f.choose(5);
  // Underscores or spaces left by the mask count as empty, so both fields get today's date.
  f.texts["EdSnIni"] = "__/__/__";
  f.texts["EdSnFim"] = "  /  /  ";
  Fire(f, "EdSnIni", Event::Enter);
  EXPECT_EQ(f.texts["EdSnIni"], TodayShortDate());
  EXPECT_EQ(f.texts["EdSnFim"], TodayShortDate());

  // The X reading uses no range: nothing happens.
  PageFields x;
  x.choose(1);
  Fire(x, "EdSnIni", Event::Enter);
  EXPECT_TRUE(x.texts.empty());
  EXPECT_TRUE(x.masks.empty());
}

TEST(CapturePage, LeavingZeroFillsTheCounterModesOnly) {
  for (int mode = 1; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    PageFields f;
    f.choose(mode);
    f.texts = {{"EdSnIni", "12"}, {"EdSnFim", "345"}};
    Fire(f, "EdSnIni", Event::Exit);
    Fire(f, "EdSnFim", Event::Exit);
    // Only the counter modes zero-fill: "12" becomes "0012" in mode 2 and "000012" in mode 4,
    // while modes 1, 3 and 5 keep the text as typed.
    const std::string first = mode == 2 ? "0012" : mode == 4 ? "000012" : "12";
    const std::string last = mode == 2 ? "0345" : mode == 4 ? "000345" : "345";
    EXPECT_EQ(f.texts["EdSnIni"], first);
    EXPECT_EQ(f.texts["EdSnFim"], last);
  }
  // A range that is not a number is reported; the text stays as it was.
  PageFields f;
  f.choose(2);
  f.texts["EdSnIni"] = "1a";
  Fire(f, "EdSnIni", Event::Exit);
  EXPECT_EQ(f.texts["EdSnIni"], "1a");
  // A text that is not a number raises exactly one message and is left as typed.
  EXPECT_EQ(f.messages.size(), 1u);
}

TEST(CapturePage, BackToTheSelectionHidesTheCaptureView) {
  PageFields f;
  f.texts["Memosn"] = "   ABC";
  Fire(f, "BtVolta", Event::Click);
  // Going back shows the selection panel, hides the capture output and its button, and clears the
  // output text.
  EXPECT_TRUE(f.visible.at("Panelsn"));
  EXPECT_FALSE(f.visible.at("Memosn"));
  EXPECT_FALSE(f.visible.at("BtVolta"));
  EXPECT_EQ(f.texts["Memosn"], "");

  PageFields left;
  ConsoleState state;
  TabSheetsExit(left, state);
  // Leaving the tab sheets with nothing shown touches only BtVolta, hiding it.
  EXPECT_EQ(left.visible, (std::map<std::string, bool, std::less<>>{{"BtVolta", false}}));
}

}  // namespace
}  // namespace talpex
