// talpex-console-capture: one capture of the whole detail tape through the
// console's real window (offscreen), as the capture page runs it, for the
// benchmark's figures of time and memory:
//
//   talpex-console-capture instant BLOCKS   a printer link that answers at
//                                           once with BLOCKS blocks of 128
//                                           characters, then ".]}"
//   talpex-console-capture com1 BAUD        COM1 through the command-link
//                                           library (CABRIX_COM1 names it)
//
// The capture file goes to the current folder; the save dialog is
// cancelled. On success prints one line to standard output:
//   capture blocks=N bytes=B seconds=S rss-before=KB rss-peak=KB
// (resident memory before the capture and at its peak, in kilobytes).
#include <sys/resource.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>

#include "capture/capture_file_name.h"
#include "capture_view.h"
#include "commands/registry.h"
#include "dialogs.h"
#include "form_ecf.h"
#include "link/prnlink_link.h"
#include "scripted_window.h"
#include "velto/protocol.h"

namespace {

// A printer that answers every command at once: `count` blocks whose data
// part makes a 128-character block, then the end of the reading.
class InstantLink : public talpex::CommandLink {
 public:
  explicit InstantLink(long count) : count_(count) {}
  bool open(int, int, int) override { return true; }
  std::string send(const std::string&) override {
    std::string text;
    if (served_ == count_) {
      text = ".]}";
    } else {
      ++served_;
      char head[48];
      std::snprintf(head, sizeof head, ".+%04ld%08ld ", served_ % 10000, served_);
      text = head;
      text.append(6 + 125 - text.size(), static_cast<char>('A' + served_ % 26));
      text += '}';
    }
    return text;
  }
  void close(int) override {}

 private:
  long count_;
  long served_ = 0;
};

long ResidentKilobytes() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (statm == nullptr) return 0;
  if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(statm);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

using velto::test::Find;

int Usage() {
  std::fprintf(stderr, "usage: talpex-console-capture instant BLOCKS | com1 BAUD\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  const std::string what = argv[1];
  const long value = std::atol(argv[2]);
  std::unique_ptr<talpex::CommandLink> link;
  if (what == "instant" && value > 0) {
    link = std::make_unique<InstantLink>(value);
  } else if (what == "com1" && value > 0) {
    link = std::make_unique<talpex::PrnLink>();
  } else {
    return Usage();
  }
  // The window's speed buttons v1 to v5, one for each line speed.
  const char* speeds[] = {"v1", "v2", "v3", "v4", "v5"};
  static_assert(std::size(speeds) == velto::kLineSpeeds.size());
  const char* speed = "v5";
  for (std::size_t i = 0; i < velto::kLineSpeeds.size(); ++i) {
    if (what == "com1" && velto::kLineSpeeds[i] == value) speed = speeds[i];
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Talpex MFD"));
  velto::test::ScriptDialogs dialogs;
  talpex::shell::TFormECF form(*link, dialogs, talpex::FindCommand);
  velto::test::ShowActive(form);

  Find<QAbstractButton>(form, "Com1")->setChecked(true);
  Find<QAbstractButton>(form, speed)->setChecked(true);
  Find<QAbstractButton>(form, "Button2")->click();
  if (dialogs.messages != 0) return 1;
  // The capture page, the detail tape by COO, the whole range.
  Find<QAbstractButton>(form, "SNSN")->click();
  Find<QAbstractButton>(form, "SN4")->click();
  form.fields().setText("EdSnIni", "000001");
  form.fields().setText("EdSnFim", "999999");
  QApplication::processEvents();

  const long before = ResidentKilobytes();
  QElapsedTimer took;
  took.start();
  Find<QAbstractButton>(form, "BtEnvia")->click();
  const double seconds = static_cast<double>(took.nsecsElapsed()) / 1e9;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  const std::filesystem::path file = talpex::TodayCaptureFileName();
  std::error_code error;
  const auto bytes = std::filesystem::file_size(file, error);
  // "Captura: N blocos, M bytes"
  const QString status = form.statusText(2);
  const long blocks = status.section(QLatin1Char(' '), 1, 1).toLong();
  form.close();
  if (error || dialogs.messages != 0 || blocks == 0) {
    std::fprintf(stderr, "talpex-console-capture: the capture did not run whole (%s)\n",
                 status.toUtf8().constData());
    return 1;
  }
  std::printf("capture blocks=%ld bytes=%ju seconds=%.3f rss-before=%ld rss-peak=%ld\n", blocks,
              static_cast<std::uintmax_t>(bytes), seconds, before, usage.ru_maxrss);
  return 0;
}
