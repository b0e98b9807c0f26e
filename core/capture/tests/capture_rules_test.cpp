/*
 * Checks the pure rules a capture run is built on: the day's capture file name and the numbered
 * name an earlier capture is kept under, how a printer reply becomes a block and is read as a
 * refusal or the end, and how each mode's first command is built from the page's range fields.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "capture/capture_block.h"
#include "capture/capture_command.h"
#include "capture/capture_file_name.h"
#include "page/tests/map_fields.h"

namespace talpex {
namespace {

TEST(CaptureFileName, DayPadsWithASpaceAndTheMonthIsNotFilled) {
  // Traced: day 5 is padded to two places with a space, month 3 is written as is, then a literal
  // "2", then the four-digit year: " 5" + "3" + "2" + "2006".
  EXPECT_EQ(CaptureFileName(5, 3, 2006), " 5322006.VLT");
  EXPECT_EQ(CaptureFileName(15, 11, 2006), "151122006.VLT");
  EXPECT_EQ(CaptureFileName(1, 1, 2007), " 1122007.VLT");
  EXPECT_EQ(CaptureFileName(31, 12, 2099), "311222099.VLT");
}

TEST(CaptureFileName, DiffersFromACPrintfOfTheTemplate) {
  // A C printf takes the "0" of "%02d" as zero fill; the capture never did.
  char cName[32];
  std::snprintf(cName, sizeof cName, "%02d%0d2%04d.VLT", 5, 3, 2006);
  EXPECT_STREQ(cName, "05322006.VLT");
  EXPECT_NE(CaptureFileName(5, 3, 2006), cName);
}

TEST(CaptureFileName, AnEarlierCaptureKeepsItsNameWithANumber) {
  // The number goes between the name and its ".VLT" ending, with a "-" before it.
  EXPECT_EQ(KeptCaptureFileName(" 5322006.VLT", 1), " 5322006-1.VLT");
  EXPECT_EQ(KeptCaptureFileName("151122006.VLT", 12), "151122006-12.VLT");
}

// The block is three spaces, then the reply's text from the seventh character after the first "."
// up to the first "}" (or to the end when there is none); a reply too short for that gives just
// the three spaces, and ".]}" is kept whole.
TEST(CaptureBlock, DataRunsFromPositionSevenToTheClosingBrace) {
  struct Case {
    std::string reply;
    std::string block;
  };
  const Case cases[] = {
      {".+0000ABC}", "   ABC"},
      {".+0000}", "   "},
      {".-0001ERRO 12}", "   ERRO 12"},
      {".]}", ".]}"},
      {".]}ANYTHING", ".]}ANYTHING"},
      {"", "   "},
      {".+}", "   "},
      {".+0000AB}CD}", "   AB"},
      {".+0000NO BRACE", "   NO BRACE"},
      {"xx.+0000ABC}", "   ABC"},  // counted from the first "."
      {".+0000" + std::string(249, 'D') + "}", "   " + std::string(249, 'D')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(CaptureBlockOf(c.reply), c.block);
  }
}

// A refusal is a "-" as the second character; an empty reply is no refusal.
TEST(CaptureBlock, SecondCharacterTellsRefusalAndEnd) {
  EXPECT_TRUE(IsRefusedBlockReply(".-0001}"));
  EXPECT_FALSE(IsRefusedBlockReply(".+0000}"));
  EXPECT_FALSE(IsRefusedBlockReply(""));
  EXPECT_TRUE(IsEndBlock(".]}"));
  EXPECT_FALSE(IsEndBlock("   ]"));
  EXPECT_FALSE(IsEndBlock("."));
}

// Mode 1 ignores the fields; modes 2 and 4 put the two range texts after the mode digits, modes 3
// and 5 drop the date slashes, and the flag, when given, follows the "#".
TEST(CaptureCommand, EachModeBuildsItsFirstCommand) {
  struct Case {
    int mode;
    const char* flag;
    const char* first;
    const char* last;
    const char* command;
  };
  const Case cases[] = {
      {1, "", "0001", "0010", "\x1b.13#}"},
      {2, "N", "0001", "0010", "\x1b.1500010010#N}"},
      {2, " ", "0001", "0010", "\x1b.1500010010# }"},
      {3, "S", "01/03/06", "31/03/06", "\x1b.16010306310306#S}"},
      {3, "N", "01/03", "", "\x1b.160103#N}"},
      {4, "", "12", "345", "\x1b.55000012000345#}"},
      {5, "", "01/03/06", "31/03/06", "\x1b.56010306310306#}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    testing::MapFields fields;
    fields.texts = {{"EdSnIni", c.first}, {"EdSnFim", c.last}};
    EXPECT_EQ(CaptureCommand(c.mode, c.flag, fields), c.command);
  }
}

// Mode 4 pads each range value to six digits, dropping the ".", so "3.45" becomes "000345", and
// writes the padded texts back.
TEST(CaptureCommand, DetailByCooRewritesTheRangeFields) {
  testing::MapFields fields;
  fields.texts = {{"EdSnIni", "12"}, {"EdSnFim", "3.45"}};
  ASSERT_TRUE(CaptureCommand(4, "", fields).has_value());
  EXPECT_EQ(fields.text("EdSnIni"), "000012");
  EXPECT_EQ(fields.text("EdSnFim"), "000345");

  // The other modes leave the fields as they are.
  fields.texts = {{"EdSnIni", "1"}, {"EdSnFim", "2"}};
  CaptureCommand(2, "N", fields);
  EXPECT_EQ(fields.text("EdSnIni"), "1");
}

TEST(CaptureCommand, NoCommandOutsideTheFiveModes) {
  testing::MapFields fields;
  EXPECT_FALSE(CaptureCommand(0, "", fields).has_value());
  EXPECT_FALSE(CaptureCommand(6, "", fields).has_value());
}

}  // namespace
}  // namespace talpex
