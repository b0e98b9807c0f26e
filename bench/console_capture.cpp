/*
 * Runs the console's capture path without its window, for the benchmark's figures.
 * RunConsoleCapture puts the first and last numbers into an in-memory field store, joins it with a
 * recording view, a disk capture file and a capture state, and calls CaptureToFile. The view and
 * fields write straight into the returned ConsoleCapture: its messages, reply area, capture-line
 * count and, when asked, the lines themselves. SendThroughPrnlink is the send function that
 * carries each command over a new PrnLink.
 */
#include "console_capture.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "capture/capture_file_name.h"
#include "link/prnlink_link.h"

namespace velto::bench {
namespace {

// Only text fields hold values; every box reads unchecked, and captions and focus are dropped.
class PlainFields : public talpex::Fields {
 public:
  // std::less<> lets find take the string_view name without building a string.
  std::map<std::string, std::string, std::less<>> texts;
  // Must point at a vector before the capture runs, since showMessage writes through it.
  std::vector<std::string>* messages = nullptr;

  std::string text(std::string_view name) const override {
    auto it = texts.find(name);
    return it == texts.end() ? std::string() : it->second;
  }
  bool checked(std::string_view) const override { return false; }
  void setText(std::string_view name, std::string_view t) override {
    texts[std::string(name)] = std::string(t);
  }
  void setChecked(std::string_view, bool) override {}
  void setCaption(std::string_view, std::string_view, std::string_view) override {}
  void focus(std::string_view) override {}
  void showMessage(std::string_view utf8) override { messages->emplace_back(utf8); }
};

class RecordingView : public talpex::CaptureView {
 public:
  RecordingView(ConsoleCapture& out, bool keep) : out_(out), keep_(keep) {}
  void setBusyCursor(int) override {}
  void setCommandText(std::string_view) override {}
  void addReplyLine(std::string_view line) override { out_.replyArea.emplace_back(line); }
  // Replaces the whole reply area with one line, where addReplyLine appends.
  void showReply(std::string_view line) override { out_.replyArea = {std::string(line)}; }
  void openCaptureView() override {
    // Each new capture view starts from nothing, so viewLines counts only the latest capture.
    out_.view.clear();
    out_.viewLines = 0;
  }
  void addCaptureLine(std::string_view line) override {
    ++out_.viewLines;
    // With keep false every line is counted but none is stored.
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
  fields.messages = &out.messages;
  // The same field names the window's range boxes use.
  fields.texts["EdSnIni"] = std::string(first);
  fields.texts["EdSnFim"] = std::string(last);
  RecordingView view(out, keepView);
  talpex::DiskCaptureFile file(folder);
  talpex::CaptureState state;
  // The second member is a callback that does nothing here.
  talpex::CaptureIo io{send, [] {}, view, file, state};
  out.file = folder / talpex::TodayCaptureFileName();
  out.end = talpex::CaptureToFile(mode, "", fields, io);
  return out;
}

std::string SendThroughPrnlink(std::string_view command) {
  return talpex::PrnLink().send(std::string(command));
}

}  // namespace velto::bench
