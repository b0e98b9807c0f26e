// The page tables of the programming, cheque and detail-tape families
// against what their composers and rules touch: a name the code reads that
// no control carries would silently read as empty in the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "programming_page_fixture.h"

namespace talpex {
namespace {

using testing::PageUnderTest;

// Every control name the page's code reads, writes or focuses.
class RecordingFields : public PageUnderTest {
 public:
  using PageUnderTest::PageUnderTest;
  mutable std::set<std::string, std::less<>> touched;

  std::string text(std::string_view name) const override {
    touched.emplace(name);
    return PageUnderTest::text(name);
  }
  bool checked(std::string_view name) const override {
    touched.emplace(name);
    return PageUnderTest::checked(name);
  }
  void setText(std::string_view name, std::string_view t) override {
    touched.emplace(name);
    PageUnderTest::setText(name, t);
  }
  void setChecked(std::string_view name, bool on) override {
    touched.emplace(name);
    PageUnderTest::setChecked(name, on);
  }
  void focus(std::string_view name) override {
    touched.emplace(name);
    PageUnderTest::focus(name);
  }
};

// Fields of other pages whose rules these pages run, with their page.
const std::map<std::string, int, std::less<>> kFieldsOfOtherPages = {
    {"EdBanco", 24}, {"EdValor24", 24}, {"EdItem", 4}, {"EdRedIni", 15}, {"EdRedFim", 15},
};

std::vector<const CommandPage*> OurPages() {
  std::vector<const CommandPage*> pages;
  for (auto family : {ProgrammingCommands, ChequeCommands, MfdCommands})
    for (const CommandPage& page : family()) pages.push_back(&page);
  return pages;
}

bool OnPage(const CommandPage& page, std::string_view name) {
  for (const FieldSpec& spec : page.fields)
    if (spec.name == name) return true;
  return false;
}

TEST(ProgrammingPageTables, EveryCommandHasItsPage) {
  std::set<int> numbers;
  for (const CommandPage* page : OurPages()) {
    numbers.insert(page->number);
    EXPECT_EQ(FindCommand(page->number), page) << page->number;
    EXPECT_NE(page->compose, nullptr) << page->number;
  }
  EXPECT_EQ(numbers,
            (std::set<int>{30, 31, 32, 33, 34, 35, 36, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
                           48, 49, 50, 51, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64}));
}

TEST(ProgrammingPageTables, CodeTouchesOnlyControlsThatExist) {
  for (const CommandPage* page : OurPages()) {
    SCOPED_TRACE(page->number);
    std::set<std::string, std::less<>> touched;
    // Every printer line, with the start-up choices and with nothing
    // selected, so that every branch reads its names.
    for (PrinterLine line : {PrinterLine::Pirel, PrinterLine::Kova}) {
      for (bool qx : {true, false}) {
        for (bool cleared : {false, true}) {
          RecordingFields f(page->number);
          f.state.line = line;
          f.state.qx = qx;
          if (cleared)
            for (auto& [name, on] : f.checks) on = false;
          f.Compose();
          for (const Handler& h : page->handlers) {
            EXPECT_TRUE(OnPage(*page, h.control)) << h.control;
            h.run(f, f.state);
          }
          touched.merge(f.touched);
        }
      }
    }
    for (const std::string& name : touched) {
      if (OnPage(*page, name)) continue;
      const auto other = kFieldsOfOtherPages.find(name);
      if (other == kFieldsOfOtherPages.end()) {
        ADD_FAILURE() << name << " is on no page";
        continue;
      }
      // Checked against the other page once its family defines it.
      if (const CommandPage* owner = FindCommand(other->second); owner && !owner->fields.empty()) {
        EXPECT_TRUE(OnPage(*owner, name)) << name << " is not on page " << other->second;
      }
    }
  }
}

TEST(ProgrammingPageTables, ControlsAreWellFormed) {
  std::map<std::string, int, std::less<>> owners;
  for (int number = 1; number <= 65; ++number) {
    const CommandPage* page = FindCommand(number);
    if (!page) continue;
    for (const FieldSpec& spec : page->fields) {
      const auto [it, fresh] = owners.emplace(spec.name, number);
      EXPECT_TRUE(fresh) << spec.name << " on pages " << it->second << " and " << number;
    }
  }
  for (const CommandPage* page : OurPages()) {
    SCOPED_TRACE(page->number);
    std::map<std::string, int, std::less<>> checkedInGroup;
    for (const FieldSpec& spec : page->fields) {
      const std::string_view group = spec.group;
      if (spec.kind == FieldKind::Radio) {
        EXPECT_FALSE(group.empty()) << spec.name;
        if (std::string_view(spec.initial) == "1") ++checkedInGroup[spec.group];
      } else if (!group.empty()) {
        EXPECT_TRUE(OnPage(*page, group)) << spec.name << " sits in no frame " << group;
      }
      for (const FieldSpec& frame : page->fields) {
        if (!group.empty() && frame.name == group) {
          EXPECT_EQ(frame.kind, FieldKind::Group) << spec.name;
        }
      }
      if (spec.kind == FieldKind::Spin) {
        const int value = std::stoi(spec.initial);
        EXPECT_LE(spec.minimum, value) << spec.name;
        EXPECT_LE(value, spec.maximum) << spec.name;
      }
      if (spec.kind == FieldKind::Combo) {
        const std::string_view items = spec.initial;
        EXPECT_GE(spec.shownItem, 0) << spec.name;
        EXPECT_LE(spec.shownItem, std::count(items.begin(), items.end(), '\n')) << spec.name;
      }
      // Start-up texts must have a byte in the printer's character set.
      EXPECT_NO_THROW(PageUnderTest::Cp1252(spec.initial)) << spec.name;
    }
    for (const auto& [group, count] : checkedInGroup) EXPECT_LE(count, 1) << group;
  }
}

TEST(ProgrammingPageTables, StartUpChoicesOfTheBarCodePage) {
  PageUnderTest f(61);
  EXPECT_EQ(f.texts["Tipo61"], "BAR CODE");
  EXPECT_EQ(f.texts["Alinhamento61"], "Centralizado");
  EXPECT_EQ(f.texts["Altura61"], "16");
}

}  // namespace
}  // namespace talpex
