/*
 * Checks that BinaryPlan and TextPlan turn a type number, and for text types a first and last
 * limit, into the commands sent to the printer, and that DefaultFileName names the file from the
 * plan and a fixed day. Limits must have their exact form; a missing text limit becomes a full
 * range or today.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture_types.h"

namespace drenix {
namespace {

using namespace std::chrono;
// Fixed at 5 March 2006, which gives the file names' suffix 20060305 and, as ddmmyy, the 050306
// used where a date limit is left empty.
constexpr year_month_day kToday{year{2006}, month{3}, day{5}};

// Plans hold each command with its leading ESC byte, so the expected ones get it prepended here.
std::vector<std::string> Esc(std::vector<std::string> commands) {
  for (auto& c : commands) c = "\x1b" + c;
  return commands;
}

TEST(CaptureTypes, BinaryTypesRunTheirReadings) {
  struct Case {
    int type;
    std::vector<std::string> commands;
    const char* file;
  };
  // Only types 0 to 4 exist; type 4 runs the readings of types 3, 1 and 2, in that order, into one
  // ALL file.
  for (const Case& c : {
           Case{0, {".1500019999#S}"}, "MFS-20060305.BIN"},
           Case{1, {".1500019999#N}"}, "MF-20060305.BIN"},
           Case{2, {".55000001999999#}"}, "MFD-20060305.BIN"},
           Case{3, {".13#}"}, "LX-20060305.BIN"},
           Case{4, {".13#}", ".1500019999#N}", ".55000001999999#}"}, "ALL-20060305.BIN"},
       }) {
    const auto plan = BinaryPlan(c.type);
    ASSERT_TRUE(plan) << c.type;
    EXPECT_EQ(plan->commands, Esc(c.commands)) << c.type;
    EXPECT_EQ(DefaultFileName(*plan, kToday), c.file) << c.type;
  }
  EXPECT_FALSE(BinaryPlan(-1));
  EXPECT_FALSE(BinaryPlan(5));
}

TEST(CaptureTypes, TextTypesBuildTheirCommandFromTheLimits) {
  struct Case {
    int type;
    const char* first;
    const char* last;
    const char* command;
    const char* file;
  };
  // Numbers are zero-padded to four digits for types 1 and 2 and to six for type 5, so "7" gives
  // 0007 and an empty last gives 9999; dates in dd/mm/yyyy or dd/mm/yy become ddmmyy; types 0 and
  // 7 ignore their limits.
  for (const Case& c : {
           Case{0, "", "", ".13#}", "LX-20060305.TXT"},
           Case{0, "garbage", "ignored", ".13#}", "LX-20060305.TXT"},
           Case{1, "0010", "0019", ".1500100019#N}", "LMF-RED-20060305.TXT"},
           Case{1, "7", "", ".1500079999#N}", "LMF-RED-20060305.TXT"},
           Case{2, "0001", "0015", ".1500010015#S}", "LMFS-RED-20060305.TXT"},
           Case{2, "", "", ".1500019999#S}", "LMFS-RED-20060305.TXT"},
           Case{3, "01/09/2005", "15/09/2005", ".16010905150905#N}", "LMF-DATA-20060305.TXT"},
           Case{3, "01/09/05", "", ".16010905050306#N}", "LMF-DATA-20060305.TXT"},
           Case{4, "01/09/2005", "15/09/2005", ".16010905150905#S}", "LMFS-DATA-20060305.TXT"},
           Case{5, "000001", "000008", ".55000001000008#}", "FD-COO-20060305.TXT"},
           Case{5, "12", "345", ".55000012000345#}", "FD-COO-20060305.TXT"},
           Case{5, "", "", ".55000001999999#}", "FD-COO-20060305.TXT"},
           Case{6, "14/09/2005", "14/09/2005", ".56140905140905#}", "FD-DATA-20060305.TXT"},
           Case{6, "", "", ".56050306050306#}", "FD-DATA-20060305.TXT"},
           Case{7, "1", "2", ".55000001999999#}", "FD-20060305.TXT"},
       }) {
    const auto plan = TextPlan(c.type, c.first, c.last, kToday);
    ASSERT_TRUE(plan) << c.type << " " << c.first;
    EXPECT_EQ(plan->commands, Esc({c.command})) << c.type << " " << c.first;
    EXPECT_EQ(DefaultFileName(*plan, kToday), c.file);
  }
}

TEST(CaptureTypes, LimitsThatAreNotOfTheirTypeAreRefused) {
  struct Case {
    int type;
    const char* first;
    const char* last;
  };
  // Each limit must match its type's exact width and shape: digits only, a two-digit day and
  // month, slashes, a two- or four-digit year, and a real calendar day.
  for (const Case& c : {
           Case{1, "00010", "0019"},             // five digits
           Case{1, "1a", "0019"},                // not a number
           Case{2, "0001", "-1"},                //
           Case{5, "0000001", "000008"},         // seven digits
           Case{5, "000001", "00 008"},          //
           Case{3, "31/02/2005", "01/03/2005"},  // no such day
           Case{4, "01/13/2005", "01/12/2005"},  // no such month
           Case{6, "1/9/2005", "14/09/2005"},    // no leading zeros
           Case{6, "14-09-2005", "14/09/2005"},  //
           Case{3, "14/09/205", "14/09/2005"},   // a three-digit year
           Case{-1, "", ""},
           Case{8, "", ""},
       }) {
    EXPECT_FALSE(TextPlan(c.type, c.first, c.last, kToday)) << c.type << " " << c.first;
  }
  // 29 February exists only in leap years, two-digit years included.
  EXPECT_TRUE(TextPlan(3, "29/02/2004", "29/02/04", kToday));
  // 29/02/04 was accepted above as a leap day, so only the non-leap year 2005 is refused here, in
  // either limit.
  EXPECT_FALSE(TextPlan(3, "29/02/2005", "", kToday));
  EXPECT_FALSE(TextPlan(3, "", "29/02/05", kToday));
}

}  // namespace
}  // namespace drenix
