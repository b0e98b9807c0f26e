// The console's manual page against the window: the ports and speeds it
// names are the ones the port band offers, and its capture file names and
// longest command are the capture's and the send cycle's own.
#include <gtest/gtest.h>
#include <QRadioButton>
#include <QRegularExpression>

#include <fstream>
#include <string>

#include "capture/capture_file_name.h"
#include "scripted_link.h"
#include "velto/protocol.h"

namespace talpex::shell::testing {
namespace {

// The page's Markdown source, its runs of white space (line ends too) made
// one space.
std::string Page() {
  std::ifstream in(TALPEX_CONSOLE_MANUAL_PAGE);
  std::string page;
  std::string word;
  while (in >> word) page += word + ' ';
  return page;
}

TEST(ManualPage, NamesThePortsAndSpeedsOfThePortBand) {
  Console console;
  console.start();
  int ports = 0;
  QStringList speeds;
  for (const QRadioButton* b : console.form->findChildren<QRadioButton*>()) {
    if (QRegularExpression(QStringLiteral("^Com\\d+$")).match(b->objectName()).hasMatch()) ++ports;
    if (QRegularExpression(QStringLiteral("^v\\d+$")).match(b->objectName()).hasMatch()) {
      speeds << QStringLiteral("**%1**").arg(b->text());
    }
  }
  ASSERT_GT(ports, 0);
  ASSERT_GT(speeds.size(), 1);
  const std::string last = speeds.takeLast().toStdString();
  const std::string page = Page();
  const std::string n = std::to_string(ports);
  for (const std::string& text :
       {"(**COM1** to **COM" + n + "**)", "**CABRIX_COM1** ... **CABRIX_COM" + n + "**",
        "speed (" + speeds.join(QStringLiteral(", ")).toStdString() + " or " + last + " baud"}) {
    EXPECT_NE(page.find(text), std::string::npos) << "the page does not say: " << text;
  }
}

TEST(ManualPage, GivesTheCaptureFileNamesTheCaptureMakes) {
  const std::string page = Page();
  const std::string day = CaptureFileName(5, 3, 2006);
  for (const std::string& text : {"5 March 2006 gives \"" + day + "\"",
                                  "numbered name (\"" + KeptCaptureFileName(day, 1) + "\""}) {
    EXPECT_NE(page.find(text), std::string::npos) << "the page does not say: " << text;
  }
}

TEST(ManualPage, GivesTheLongestCommandTheConsoleSends) {
  const std::string text =
      "A command longer than " + std::to_string(velto::kMaxCommandLength) + " characters";
  EXPECT_NE(Page().find(text), std::string::npos) << "the page does not say: " << text;
}

}  // namespace
}  // namespace talpex::shell::testing
