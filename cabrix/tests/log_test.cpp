/*
 * Checks the serial log through the core fixture: file names by port and weekday, the layout of
 * each entry, and when a log file is emptied or renewed. It also checks when nothing is written
 * and how a folder that cannot be made is reported. Tests set `link_.settings` fields and swap the
 * log clock before calling the log routines. They then read the file back with LogText.
 */
#include <sys/stat.h>

#include "core_fixture.h"

namespace cabrix::testing {
namespace {

using LogTest = CoreTest;

TEST_F(LogTest, NamesFilesByPortAndWeekday) {
  // The seven names in `tm_wday` order, 0 being Sunday, so `days[d]` is the expected file suffix
  // for `d`.
  const char* days[] = {"domingo", "segunda", "terca", "quarta", "quinta", "sexta", "sabado"};
  for (int d = 0; d < 7; ++d) {
    std::tm tm{};
    tm.tm_wday = d;
    EXPECT_EQ(LogFileName(1, tm), root_ + "/TEMP/ECF-MFD/COM1-" + days[d] + ".log");
  }
  // A weekday of 9 is outside 0..6, and the name falls back to the first day rather than wrapping:
  // 9 % 7 would be 2, "terca", but the expected file is "domingo".
  std::tm odd{};
  odd.tm_wday = 9;
  EXPECT_EQ(LogFileName(2, odd), root_ + "/TEMP/ECF-MFD/COM2-domingo.log");
  EXPECT_EQ(LogFileName(12, odd), root_ + "/TEMP/ECF-MFD/COM12-domingo.log");
}

TEST_F(LogTest, WritesStampLabelAndTheThreeBodyForms) {
  // The plain frame is logged byte by byte, with only the control and high bytes in angle
  // brackets. The frame holding 0xC7 is logged wholly in hex, after the "<H E X A>" marker.
  const std::uint8_t plain[] = {0x02, 'A', 'B', 'C', 0x03, 0xC8};
  const std::uint8_t accented[] = {0x02, 'A', 0xC7, 'B', 'C', 0x03, 0x10};
  EXPECT_EQ(LogNotice(link_, "VELOCIDADE: 9600"), 0);
  EXPECT_EQ(WriteLog(link_, kFrameSent, plain, sizeof plain), 0);
  EXPECT_EQ(WriteLog(link_, kFrameReceived, accented, sizeof accented), 0);
  EXPECT_EQ(WriteLog(link_, kAckSent, "<ACK>", 5), 0);
  // Kind 42 is no known kind, and its entry takes the notice label.
  EXPECT_EQ(WriteLog(link_, 42, "odd kind", 8), 0);

  const std::string log = LogText();
  const std::vector<std::string> bodies = {
      "    (  aviso  )    VELOCIDADE: 9600",
      "P C  --->  ECF:    <02>ABC<03><C8>",
      "ECF  --->  P C:     <H E X A>  <02><41><C7><42><43><03><10>",
      "P C  --->  ECF:    <ACK>",
      "    (  aviso  )    odd kind",
  };
  std::size_t pos = 0;
  for (const auto& body : bodies) {
    // Each entry: "\r\ndd/mm/yyyy hh:mm:ss == " then label and body.
    pos = log.find("\r\n", pos);
    ASSERT_NE(pos, std::string::npos) << body;
    const std::string entry = log.substr(pos + 2, log.find("\r\n", pos + 2) - pos - 2);
    // 19 characters of "dd/mm/yyyy hh:mm:ss" plus the 4 of " == " make 23, so the body starts at
    // index 23.
    ASSERT_GE(entry.size(), 23u);
    EXPECT_EQ(entry[2], '/');
    EXPECT_EQ(entry.substr(19, 4), " == ");
    EXPECT_EQ(entry.substr(23), body);
    // Steps past the CRLF just matched, so the next find lands on the following entry.
    pos += 2;
  }
}

TEST_F(LogTest, SizeLimitEmptiesTheFileWithItsNotice) {
  link_.settings.logPort = 2;
  std::filesystem::create_directories(root_ + "/TEMP/ECF-MFD");
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  {
    std::ofstream big(LogFileName(2, tm), std::ios::binary);
    // 600 K is over the 500 K limit named in the notice, so the next write must empty the file
    // first.
    big << std::string(600 * 1024, 'x');
  }
  EXPECT_EQ(LogNotice(link_, "depois"), 0);
  const std::string log = LogText(2);
  EXPECT_EQ(log.rfind("Log apagado porque excedeu tamanho limite = 500 K\r\n", 0), 0u);
  EXPECT_NE(log.find("depois"), std::string::npos);
  // Under 200 bytes proves the 600 K of 'x' were dropped, not kept behind the new entries.
  EXPECT_LT(log.size(), 200u);
}

TEST_F(LogTest, WeeklyModeRenewsAFileStartedOnAnotherDay) {
  link_.settings.logMode = 1;
  const std::time_t now = std::time(nullptr);
  // Exactly seven days back gives the same weekday, hence the same file name. Only the day the
  // file was started tells the old file from a current one.
  SetLogClockForTests(link_, [&] { return now - 7 * 24 * 3600; });
  EXPECT_EQ(LogNotice(link_, "semana passada"), 0);
  EXPECT_EQ(LogNotice(link_, "ainda na semana passada"), 0);  // same day: kept
  SetLogClockForTests(link_, [&] { return now; });
  EXPECT_EQ(LogNotice(link_, "hoje"), 0);
  EXPECT_EQ(LogNotice(link_, "hoje de novo"), 0);
  const std::string log = LogText();
  EXPECT_EQ(log.rfind("Log da semana passada apagado\r\n", 0), 0u);
  // Neither entry from a week ago survives the renewal.
  EXPECT_EQ(log.find("semana passada\r\n"), std::string::npos);
  EXPECT_NE(log.find("hoje de novo"), std::string::npos);
  EXPECT_EQ(Dialogs::Take(), std::vector<std::string>{});  // a new file is read like any other
}

TEST_F(LogTest, NothingIsWrittenWithoutALogOrALock) {
  link_.settings.logMode = 0;
  EXPECT_EQ(LogNotice(link_, "nada"), 0);
  // Logging is on again but the lock is gone, so this call must write nothing either.
  link_.settings.logMode = 500;
  link_.log.lock.Destroy();
  EXPECT_EQ(LogNotice(link_, "nada"), 0);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/TEMP"));
}

TEST_F(LogTest, AnUnwritableFolderReportsOnceAndReturnsFailure) {
  // The drive is a plain file: no folder can be made under it.
  const std::string blocker = root_ + "/drive";
  { std::ofstream(blocker) << "x"; }
  // The log folder is looked for under TMPDIR, which now names a plain file.
  setenv("TMPDIR", blocker.c_str(), 1);
  EXPECT_EQ(LogNotice(link_, "perdido"), -1);
  auto shown = Dialogs::Take();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("ERRO ao abrir o LOG serial \r\n", 0), 0u);
  // With dialogs off the failure still returns -1, but nothing is shown.
  link_.settings.showDialogs = 0;
  EXPECT_EQ(LogNotice(link_, "perdido"), -1);
  EXPECT_TRUE(Dialogs::Take().empty());
}

TEST_F(LogTest, DialogsOffShowNothingAndReturnZero) {
  link_.settings.showDialogs = 0;
  // ShowError returns 0 when dialogs are off and 1 once a dialog is shown.
  EXPECT_EQ(ShowError(link_, "x"), 0);
  link_.settings.showDialogs = 1;
  EXPECT_EQ(ShowError(link_, "y"), 1);
  EXPECT_EQ(Dialogs::Take(), std::vector<std::string>{"y"});
}

}  // namespace
}  // namespace cabrix::testing
