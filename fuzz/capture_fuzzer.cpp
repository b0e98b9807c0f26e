// A media capture run (CaptureToFile) against any sequence of printer
// replies, with the operator's cancel and a failing file at any moment.
//
// Input: a byte choosing the mode (1 to 5), a byte choosing the event
// processing after which the operator cancels (0 never), a byte choosing the
// file write that fails (0 none), then the printer's replies, each ended by
// "}"; when they run out the printer answers ".]}".
#include "capture/capture_run.h"
#include "fuzz_target.h"
#include "page/tests/map_fields.h"
#include "velto/cp1252.h"
#include "velto/protocol.h"

namespace {

// The capture file kept in memory; write number failAt (1-based) fails.
class MemoryFile final : public talpex::CaptureFile {
 public:
  explicit MemoryFile(int failAt) : failAt_(failAt) {}
  std::string create(const std::string& name, std::string& keptAs,
                     std::string& createdAs) override {
    FUZZ_CHECK(!open_);
    FUZZ_CHECK(!name.empty());
    keptAs.clear();
    createdAs = name;
    open_ = true;
    return {};
  }
  std::string writeLine(std::string_view line) override {
    FUZZ_CHECK(open_);
    if (++writes_ == failAt_) return "No space left on device";
    lines.emplace_back(line);
    return {};
  }
  bool close() override {
    const bool was = open_;
    open_ = false;
    return was;
  }
  bool isOpen() const { return open_; }
  std::vector<std::string> lines;

 private:
  int failAt_;
  int writes_ = 0;
  bool open_ = false;
};

struct RecordingView final : talpex::CaptureView {
  std::vector<std::string> captureLines;
  int finished = 0;
  void setBusyCursor(int) override {}
  void setCommandText(std::string_view) override {}
  void addReplyLine(std::string_view line) override { FUZZ_CHECK(fuzz::IsUtf8(line)); }
  void showReply(std::string_view line) override { FUZZ_CHECK(fuzz::IsUtf8(line)); }
  void openCaptureView() override { captureLines.clear(); }
  void addCaptureLine(std::string_view line) override {
    FUZZ_CHECK(fuzz::IsUtf8(line));
    captureLines.emplace_back(line);
  }
  void showMessage(std::string_view text) override { FUZZ_CHECK(fuzz::IsUtf8(text)); }
  void clearStatus() override {}
  void finishCapture() override { ++finished; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reader in(data, size);
  const int mode = 1 + in.Byte() % 5;
  const int cancelAt = in.Byte();
  const int failAt = in.Byte();
  const auto rest = in.Rest();
  const std::vector<std::string> replies =
      fuzz::SplitAfterBrace({reinterpret_cast<const char*>(rest.data()), rest.size()}, 1024);

  std::size_t next = 0;
  std::size_t continues = 0;
  const talpex::SendFn send = [&](std::string_view command) {
    FUZZ_CHECK(command.starts_with("\x1b.") && command.ends_with("}"));
    if (command == velto::kContinueCommand) ++continues;
    return next < replies.size() ? replies[next++] : std::string(velto::kEndOfDataReply);
  };
  int events = 0;
  talpex::CaptureState state;
  RecordingView view;
  MemoryFile file(failAt);
  talpex::testing::MapFields fields;
  fields.texts = {{"EdSnIni", "01/03/24"}, {"EdSnFim", "31/03/24"}};
  talpex::CaptureIo io{send,
                       [&] {
                         if (++events == cancelAt) state.cancelled = true;
                       },
                       view, file, state};

  const talpex::CaptureEnd end = talpex::CaptureToFile(mode, "S", fields, io);
  FUZZ_CHECK(!state.running);
  FUZZ_CHECK(!file.isOpen());
  FUZZ_CHECK(end != talpex::CaptureEnd::Busy && end != talpex::CaptureEnd::NoSuchMode);
  FUZZ_CHECK(end != talpex::CaptureEnd::Cancelled || (cancelAt > 0 && events >= cancelAt));
  FUZZ_CHECK(end != talpex::CaptureEnd::FileError || failAt > 0);
  // One continuation request after every block taken in, none after the end.
  FUZZ_CHECK(continues == static_cast<std::size_t>(events));
  if (end == talpex::CaptureEnd::FirstBlockFailed) {
    FUZZ_CHECK(view.captureLines.empty() && file.lines.empty() && view.finished == 0);
    return 0;
  }
  FUZZ_CHECK(view.finished == 1);

  // The file holds what the view shows, line for line (the view may show the
  // one line whose writing failed); past the first, every line is data.
  FUZZ_CHECK(file.lines.size() <= view.captureLines.size());
  FUZZ_CHECK(view.captureLines.size() <= file.lines.size() + 1);
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    FUZZ_CHECK(velto::Cp1252ToUtf8(file.lines[i]) == view.captureLines[i]);
    if (i > 0) {
      FUZZ_CHECK(file.lines[i].starts_with("   "));
      FUZZ_CHECK(file.lines[i].find('}') == std::string::npos);
    }
  }
  return 0;
}
