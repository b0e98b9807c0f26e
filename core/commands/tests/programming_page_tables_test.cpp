// The programming, cheque and detail-tape families hold their commands, and
// the bar-code page starts with its choices. The tables of every record are
// checked in record_tables_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "programming_page_fixture.h"

namespace talpex {
namespace {

using testing::PageUnderTest;

std::vector<const CommandPage*> OurPages() {
  std::vector<const CommandPage*> pages;
  for (auto family : {ProgrammingCommands, ChequeCommands, MfdCommands})
    for (const CommandPage& page : family()) pages.push_back(&page);
  return pages;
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

TEST(ProgrammingPageTables, StartUpChoicesOfTheBarCodePage) {
  PageUnderTest f(61);
  EXPECT_EQ(f.texts["Tipo61"], "BAR CODE");
  EXPECT_EQ(f.texts["Alinhamento61"], "Centralizado");
  EXPECT_EQ(f.texts["Altura61"], "16");
}

}  // namespace
}  // namespace talpex
