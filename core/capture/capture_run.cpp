#include "capture/capture_run.h"

#include "capture/capture_block.h"
#include "capture/capture_command.h"
#include "capture/capture_file_name.h"
#include "decoding/reply_envelope.h"
#include "velto/cp1252.h"
#include "velto/protocol.h"

namespace talpex {

namespace {

constexpr std::string_view kPrinterError = "Erro na Impressora";

// Marks the state running for the life of a run.
class RunningScope {
 public:
  explicit RunningScope(CaptureState& state) : state_(state) { state_.running = true; }
  ~RunningScope() { state_.running = false; }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  CaptureState& state_;
};

// The printer refused: stop its reading and tell the operator.
void InterruptReading(CaptureIo& io) {
  io.send(velto::kInterruptCommand);
  io.view.setBusyCursor(0);
  io.view.showMessage(kPrinterError);
}

// The file failed: the printer drops the reading it is sending, and the
// operator is told which file and why.
CaptureEnd FileFailed(CaptureIo& io, const std::string& name, const std::string& error) {
  io.file.close();
  io.send(velto::kInterruptCommand);
  io.view.setBusyCursor(0);
  io.view.showMessage(io.file.pathOf(name) + ": " + error);
  io.view.finishCapture();
  return CaptureEnd::FileError;
}

}  // namespace

BlockReply SendBlock(std::string_view command, const SendFn& send, CaptureView& view) {
  const std::string reply = send(command);
  BlockReply result{!IsRefusedBlockReply(reply), CaptureBlockOf(reply)};
  if (!result.ok) view.addReplyLine(velto::Cp1252ToUtf8(result.block));
  return result;
}

CaptureEnd CaptureToFile(int mode, std::string_view flag, Fields& fields, CaptureIo& io) {
  if (io.state.running) return CaptureEnd::Busy;
  if (mode < 1 || mode > 5) return CaptureEnd::NoSuchMode;
  RunningScope running(io.state);
  const std::string day = TodayCaptureFileName();

  io.state.cancelled = false;
  io.view.setBusyCursor(1);
  const std::string command = *CaptureCommand(mode, flag, fields);
  io.view.setCommandText(command);

  const BlockReply first = SendBlock(command, io.send, io.view);
  if (io.state.cancelled) {
    // The Cancel button while the first block was awaited: nothing came to
    // keep, so no file is made.
    io.view.setBusyCursor(0);
    return CaptureEnd::Cancelled;
  }
  if (!first.ok) {
    InterruptReading(io);
    return CaptureEnd::FirstBlockFailed;
  }

  io.view.openCaptureView();
  // A second run on the same day never destroys the first one's file, nor
  // touches one another run is writing.
  std::string kept;
  std::string name = day;
  std::string error = io.file.create(day, kept, name);
  if (!kept.empty()) io.view.showEarlierKept(kept);
  if (error.empty()) error = io.file.writeLine(first.block);
  io.view.addCaptureLine(velto::Cp1252ToUtf8(first.block));
  if (!error.empty()) return FileFailed(io, name, error);

  CaptureEnd end;
  for (;;) {
    io.processEvents();
    const BlockReply next = SendBlock(velto::kContinueCommand, io.send, io.view);
    if (!next.ok) {
      InterruptReading(io);
      end = CaptureEnd::PrinterError;
      break;
    }
    if (IsEndBlock(next.block)) {
      end = CaptureEnd::EndOfData;
      break;
    }
    if (io.state.cancelled) {
      end = CaptureEnd::Cancelled;
      break;
    }
    error = io.file.writeLine(next.block);
    const std::string line = velto::Cp1252ToUtf8(next.block);
    io.view.addCaptureLine(line);
    io.view.showReply(line);
    if (!error.empty()) return FileFailed(io, name, error);
  }

  if (!io.file.close()) io.view.clearStatus();
  if (!kept.empty()) io.view.showEarlierKept(kept);
  io.view.finishCapture();
  return end;
}

}  // namespace talpex
