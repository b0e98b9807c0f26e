/*
 * Runs the capture page's CaptureToFile without a window. PlainFields holds the two range texts
 * and adds its message boxes to the result, and RecordingView writes what the reply area, the
 * capture view and the message boxes would show into the same ConsoleCapture. A disk capture file
 * writes into the given folder, and the run's end value is returned together with everything
 * recorded.
 */
#include "console_capture.h"

#include "capture/capture_file_name.h"
#include "link/prnlink_link.h"
#include "page/page_controls.h"

namespace velto::test {
namespace {

// The capture page's range fields, with the boxes they show among the run's.
class PlainFields : public talpex::PageControls {
 public:
  std::vector<std::string>* shown = nullptr;
  // shown must be set before any message arrives; RunConsoleCapture points it at the result's
  // messages.
  void showMessage(std::string_view utf8) override { shown->emplace_back(utf8); }
};

class RecordingView : public talpex::CaptureView {
 public:
  RecordingView(ConsoleCapture& out, bool keep) : out_(out), keep_(keep) {}
  void setBusyCursor(int) override {}
  void setCommandText(std::string_view) override {}
  void addReplyLine(std::string_view line) override { out_.replyArea.emplace_back(line); }
  // showReply replaces the whole area while addReplyLine appends to it, so replyArea ends as the
  // window's reply area would.
  void showReply(std::string_view line) override { out_.replyArea = {std::string(line)}; }
  // Each opening of the view resets both the count and the kept lines, so they hold only the last
  // capture's lines.
  void openCaptureView() override {
    out_.view.clear();
    out_.viewLines = 0;
  }
  void addCaptureLine(std::string_view line) override {
    ++out_.viewLines;
    // With keep_ false only the count grows, so the run's memory does not include the view's text.
    if (keep_) out_.view.emplace_back(line);
  }
  void showMessage(std::string_view text) override { out_.messages.emplace_back(text); }
  void clearStatus() override {}
  void finishCapture() override {}

 private:
  ConsoleCapture& out_;
  bool keep_;
};

}  // namespace

ConsoleCapture RunConsoleCapture(int mode, std::string_view first, std::string_view last,
                                 const talpex::SendFn& send, const std::filesystem::path& folder,
                                 bool keepView) {
  ConsoleCapture out;
  PlainFields fields;
  fields.shown = &out.messages;
  fields.texts["EdSnIni"] = std::string(first);
  fields.texts["EdSnFim"] = std::string(last);
  RecordingView view(out, keepView);
  talpex::DiskCaptureFile file(folder);
  talpex::CaptureState state;
  talpex::CaptureIo io{send, [] {}, view, file, state};
  // The expected capture file is the folder joined with TodayCaptureFileName, and it is recorded
  // before the run starts.
  out.file = folder / talpex::TodayCaptureFileName();
  out.end = talpex::CaptureToFile(mode, "", fields, io);
  return out;
}

std::string SendThroughPrnlink(std::string_view command) {
  return talpex::PrnLink().send(std::string(command));
}

}  // namespace velto::test
