#include "entry_mask.h"

#include <gtest/gtest.h>
#include <QLineEdit>
#include <QTest>

namespace talpex::shell {
namespace {

struct Notation {
  const char* pages;
  const char* toolkit;
  bool keepsSeparators;
};

TEST(EntryMask, TranslatesThePagesNotation) {
  const Notation cases[] = {
      {"99/99/9999;1;_", "00/00/0000;_", true},
      {"99:99:99;1; ", "00:00:00; ", true},
      {"9999;0; ", "0000; ", false},
      {"99;0;_", "00;_", false},
      {"99,99;1; ", "00,00; ", true},
      {"!99/99/00;1;_", "00/00/99;_", true},  // "!" places blanks; digits "0" are required
      {">LLl;1;*", ">AAa;*", true},
      {"<>CcAa#", "!XxNn#;_", true},       // no save part: separators kept, "_" shown
      {"\\A\\0-99", "\\A\\0-00;_", true},  // escaped separators stay separators
      {"D_9", "\\D 0;_", true},            // "D" is a mask character to the toolkit
  };
  for (const Notation& c : cases) {
    auto mask = EntryMask::Parse(c.pages);
    ASSERT_TRUE(mask) << c.pages;
    EXPECT_EQ(mask->inputMask(), QString::fromUtf8(c.toolkit)) << c.pages;
    EXPECT_EQ(mask->keepsSeparators(), c.keepsSeparators) << c.pages;
  }
  EXPECT_FALSE(EntryMask::Parse(""));
}

// The text a rule reads, from what a real entry shows after typing.
TEST(EntryMask, FieldTextFollowsTheSavePart) {
  struct Case {
    const char* mask;
    const char* typed;
    const char* text;
  } cases[] = {
      {"99/99/9999;1;_", "05", "05/__/____"},
      {"99/99/9999;1;_", "05032024", "05/03/2024"},
      {"99/99/99;1; ", "01", "01/  /  "},
      {"99:99:99;1;_", "1407", "14:07:__"},
      {"9999;0; ", "12", "12"},
      {"99;0;_", "5", "5"},
      {"99,99;1; ", "", "  ,  "},
      {"999999;0; ", "", ""},
  };
  for (const Case& c : cases) {
    auto mask = EntryMask::Parse(c.mask);
    ASSERT_TRUE(mask);
    QLineEdit edit;
    edit.setInputMask(mask->inputMask());
    edit.setCursorPosition(0);
    QTest::keyClicks(&edit, QString::fromUtf8(c.typed));
    EXPECT_EQ(mask->fieldText(edit.displayText()), QString::fromUtf8(c.text))
        << c.mask << " typed " << c.typed;
  }
}

}  // namespace
}  // namespace talpex::shell
