#include "capture_job.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "capture/capture_file.h"
#include "capture/capture_run.h"
#include "commands/registry.h"
#include "page/page_controls.h"
#include "progress_line.h"
#include "terminal.h"
#include "velto/cp1252.h"
#include "velto/protocol.h"

namespace talpex::cli {

namespace {

namespace fs = std::filesystem;

// What the run shows: the reply area's error lines and the message boxes are
// kept for one line on standard error at the end; the rest has no place
// without a window.
class CommandLineView : public CaptureView {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> errors;

  void setBusyCursor(int) override {}
  void setCommandText(std::string_view) override {}
  void addReplyLine(std::string_view line) override { errors.emplace_back(line); }
  void showReply(std::string_view) override {}
  void openCaptureView() override {}
  void addCaptureLine(std::string_view) override {}
  void showMessage(std::string_view text) override { messages.emplace_back(text); }
  // Told when the file is made and again at the end: said once.
  void showEarlierKept(std::string_view keptName) override {
    if (earlierKept && !toldKept_) earlierKept(keptName);
    toldKept_ = true;
  }
  std::function<void(std::string_view)> earlierKept;
  void clearStatus() override {}
  void finishCapture() override {}

 private:
  bool toldKept_ = false;
};

// The capture file: the day's file the run names, or the one asked for (on
// standard output for "-"); each line written is told to the run's hook.
class OutputFile : public CaptureFile {
 public:
  OutputFile(const std::string& output, const std::function<void(std::size_t)>& block)
      : output_(output),
        disk_(output.empty() || !fs::path(output).has_parent_path()
                  ? fs::path(".")
                  : fs::path(output).parent_path()),
        block_(block) {}

  // The day's file never replaces an earlier capture of the day, nor one
  // another run is writing; a file named with -o is the caller's to
  // replace (unless a capture is writing it).
  std::string create(const std::string& name, std::string& keptAs,
                     std::string& createdAs) override {
    if (output_ == kStandardOutput) {
      created_ = output_;
      return Kept(stdout_.create(output_, keptAs, createdAs));
    }
    if (output_.empty()) {
      std::string error = Kept(disk_.create(name, keptAs, createdAs));
      created_ = createdAs;
      return error;
    }
    keptAs.clear();
    createdAs = output_;
    created_ = output_;
    return Kept(disk_.createReplacing(fs::path(output_).filename().string()));
  }
  std::string pathOf(const std::string& name) const override {
    return output_.empty() ? disk_.pathOf(name) : output_;
  }
  std::string writeLine(std::string_view line) override {
    std::string error = Kept(target().writeLine(line));
    if (error.empty() && block_) block_(line.size() + kLineEnd.size());
    return error;
  }
  bool close() override { return target().close(); }

  const std::string& created() const { return created_; }
  const std::string& error() const { return error_; }
  const DiskCaptureFile& disk() const { return disk_; }

 private:
  std::string Kept(std::string error) {
    if (!error.empty()) error_ = error;
    return error;
  }
  CaptureFile& target() {
    if (output_ == kStandardOutput) return stdout_;
    return disk_;
  }

  std::string output_;
  DiskCaptureFile disk_;
  StreamCaptureFile stdout_{stdout};
  const std::function<void(std::size_t)>& block_;
  std::string created_;
  std::string error_;
};

// How long the interruption of a reading is waited for after Ctrl-C.
constexpr std::chrono::milliseconds kInterruptionWait{200};
// How long a command under way at Ctrl-C may still take: a block already on
// its way arrives in that time and is kept; a printer gone silent is given
// up after it.
constexpr std::chrono::milliseconds kBlockGrace{200};

// The first Ctrl-C's action during a capture.
void InterruptAfterGrace() {
  std::this_thread::sleep_for(kBlockGrace);
  PrinterLink::Interrupt();
}

// Sends a command and gives it up after kInterruptionWait: it goes out
// once, and its reply is not waited for longer.
void SendBriefly(PrinterLink& link, std::string_view command) {
  std::mutex m;
  std::condition_variable sent;
  bool done = false;
  std::thread timer([&] {
    std::unique_lock g(m);
    if (!sent.wait_for(g, kInterruptionWait, [&] { return done; })) PrinterLink::Interrupt();
  });
  link.Send(command);
  {
    std::lock_guard g(m);
    done = true;
  }
  sent.notify_all();
  timer.join();
}

std::string Cp1252(const std::string& utf8) {
  return velto::Utf8ToCp1252(utf8).value_or(utf8);
}

// What the ends of each mode's range are: modes 2 to 5.
constexpr RangeKind kRangeKinds[] = {RangeKind::Counter, RangeKind::Date, RangeKind::Coo,
                                     RangeKind::Date};

// The capture page as the operator leaves it before "&Enviar".
std::string SetUpPage(PageControls& page, const CaptureRequest& request, RangeNames names = {}) {
  if (request.mode < 1 || request.mode > 5) return "the capture modes are 1 to 5";
  const bool ranged = request.mode != 1;
  if (!ranged && (request.from || request.to)) return "mode 1 (the X reading) takes no range";
  if (request.simplified && request.mode != 2 && request.mode != 3)
    return "--simplified is for the fiscal-memory readings, modes 2 and 3";
  if (ranged) {
    const RangeKind kind = kRangeKinds[request.mode - 2];
    if (std::string why = CheckRange(kind, request.from, request.to, names); !why.empty())
      return why;
  }
  page.click("SN" + std::to_string(request.mode));
  if (request.simplified) page.setChecked("SnSimplicado", true);
  if (ranged) {
    page.enter("EdSnIni");  // the mode's defaults in the empty range fields
    if (request.from) {
      page.type("EdSnIni", Cp1252(*request.from));
      page.leave("EdSnIni");
    }
    if (request.to) {
      page.type("EdSnFim", Cp1252(*request.to));
      page.leave("EdSnFim");
    }
  }
  if (!page.messages.empty()) return "range: " + page.messages.front();
  return {};
}

// The capture page as the window starts it, with the console's settings.
PageControls CapturePage(const ConsoleState& state) {
  PageControls page(*FindCommand(65));
  page.state = state;
  return page;
}

}  // namespace

std::string CheckCaptureRequest(const CaptureRequest& request, const ConsoleState& state,
                                RangeNames names) {
  PageControls page = CapturePage(state);
  return SetUpPage(page, request, names);
}

CaptureOutcome Capture(const SendFn& send, const CaptureRequest& request, const ConsoleState& state,
                       const CaptureHooks& hooks) {
  PageControls page = CapturePage(state);
  CaptureOutcome out;
  if (std::string error = SetUpPage(page, request); !error.empty()) {
    out.said = error;
    return out;
  }
  const Composition c = page.compose();

  CommandLineView view;
  view.earlierKept = hooks.earlierKept;
  OutputFile file(request.output, hooks.block);
  CaptureState captureState;
  // Asked to stop: the printer stops its reading, and the run ends here as at
  // the end of the data; no block received is left out of the file. Before
  // the first block there is nothing to keep: no file is made.
  const auto stop = [&] {
    out.interrupted = true;
    captureState.cancelled = true;
    if (hooks.interrupt) {
      hooks.interrupt();
    } else {
      send(velto::kInterruptCommand);
    }
    return std::string(velto::kEndOfDataReply);
  };
  const auto stopAsked = [&] { return hooks.stop && hooks.stop(); };
  SendFn exchange = [&](std::string_view command) -> std::string {
    if (command == velto::kContinueCommand && stopAsked()) return stop();
    std::string reply = send(command);
    // A block that came is kept; a command given up at the stop ends the run.
    if (command != velto::kInterruptCommand && KindOf(reply) == ReplyKind::NoAnswer && stopAsked())
      return stop();
    if (command != velto::kInterruptCommand && KindOf(reply) != ReplyKind::Accepted)
      out.failure = KindOf(reply);
    return reply;
  };
  CaptureIo io{exchange, [] {}, view, file, captureState};
  out.end = CaptureToFile(c.captureMode, std::string(1, c.captureFlag), page, io);
  out.file = file.created();
  out.path = out.file.empty() ? std::string() : file.pathOf(out.file);
  out.fileError = file.error();
  out.gone = file.disk().gone();
  out.lines = file.disk().lines();
  out.bytes = file.disk().bytes();
  for (const std::string& m : view.messages) out.said += (out.said.empty() ? "" : "; ") + m;
  // The printer's error text, as the reply area shows it after three spaces.
  for (const std::string& e : view.errors)
    out.said +=
        ": " + e.substr(e.find_first_not_of(' ') == std::string::npos ? e.size()
                                                                      : e.find_first_not_of(' '));
  return out;
}

ExitCode RunCapture(PrinterLink& link, const CaptureRequest& request, const ConsoleState& state) {
  if (std::string error = CheckCaptureRequest(request, state); !error.empty()) {
    std::fprintf(stderr, "talpex: %s\n", error.c_str());
    return kBadArguments;
  }
  ProgressLine progress(request.progress);
  CaptureHooks hooks;
  hooks.block = [&](std::size_t bytes) { progress.Block(bytes); };
  hooks.stop = [] { return Interrupted(); };
  hooks.interrupt = [&] { SendBriefly(link, velto::kInterruptCommand); };
  hooks.earlierKept = [](std::string_view keptName) {
    std::fprintf(stderr, "talpex: the day's earlier capture was kept as %.*s\n",
                 static_cast<int>(keptName.size()), keptName.data());
  };
  OnInterrupt(&InterruptAfterGrace);
  const CaptureOutcome out =
      Capture([&](std::string_view command) { return link.Send(command); }, request, state, hooks);
  OnInterrupt(nullptr);
  progress.Finish();

  // What the file holds, for the messages that end a run with one.
  const auto kept = [&out] {
    return std::to_string(out.lines) + (out.lines == 1 ? " block" : " blocks") + " (" +
           std::to_string(out.bytes) + " bytes)";
  };
  if (!out.gone.empty()) {
    // A file that is no longer where the run would name it is no result.
    std::fprintf(stderr,
                 "talpex: %s is no longer there (%s); the capture stopped after writing %s to it\n",
                 out.path.c_str(), out.gone.c_str(), kept().c_str());
    return kFileError;
  }
  // The file's name on standard output, unless the capture itself went there.
  const bool toStdout = request.output == kStandardOutput;
  switch (out.end) {
    case CaptureEnd::EndOfData:
    case CaptureEnd::Cancelled:
      if (out.file.empty()) {
        std::fprintf(stderr, "talpex: stopped before the first block: no file was made\n");
      } else if (!toStdout) {
        std::printf("%s\n", out.file.c_str());
      }
      return out.interrupted ? InterruptCode() : kDone;
    case CaptureEnd::PrinterError:
      if (!toStdout) std::printf("%s\n", out.file.c_str());
      [[fallthrough]];
    case CaptureEnd::FirstBlockFailed:
      std::fprintf(stderr, "talpex: %s\n", out.said.c_str());
      return out.failure == ReplyKind::NoAnswer ? kNoAnswer : kRefused;
    case CaptureEnd::FileError:
      if (toStdout) {
        std::fprintf(stderr, "talpex: standard output could not take every block (%s)\n",
                     out.fileError.c_str());
      } else if (out.lines == 0) {
        std::fprintf(stderr, "talpex: %s could not be written (%s); no block was kept\n",
                     out.path.c_str(), out.fileError.c_str());
      } else {
        std::fprintf(stderr, "talpex: %s could not take every block (%s); %s kept in it\n",
                     out.path.c_str(), out.fileError.c_str(), kept().c_str());
      }
      return kFileError;
    case CaptureEnd::Busy:
    case CaptureEnd::NoSuchMode:
      break;
  }
  return kBadArguments;
}

}  // namespace talpex::cli
