// One capture run: the printer sends a reading block by block over the link;
// each block becomes a line of the day's capture file and of the capture view.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "capture/capture_file.h"
#include "decoding/reply_envelope.h"
#include "page/page_model.h"

namespace talpex {

// What the run shows, as the window does it. Texts are UTF-8 unless named
// otherwise.
class CaptureView {
 public:
  virtual ~CaptureView() = default;
  // SetBusyCursor: 1 the hourglass, 0 the normal pointer.
  virtual void setBusyCursor(int on) = 0;
  // CommandText := command (Windows-1252, ESC included); the sent-command
  // area is cleared and shows it.
  virtual void setCommandText(std::string_view command) = 0;
  // A line added to the reply area.
  virtual void addReplyLine(std::string_view line) = 0;
  // The reply area cleared, then showing this line.
  virtual void showReply(std::string_view line) = 0;
  // The capture view (Memosn) shown, focused and cleared over the top of the
  // page area (the window chooses where, by its own size); the window
  // repainted.
  virtual void openCaptureView() = 0;
  // A line added to the capture view; the window repainted.
  virtual void addCaptureLine(std::string_view line) = 0;
  // A modal message box.
  virtual void showMessage(std::string_view text) = 0;
  // The third panel of the status bar cleared.
  virtual void clearStatus() = 0;
  // The day's file held an earlier capture, now kept under keptName; the
  // operator is told where it went.
  virtual void showEarlierKept(std::string_view /*keptName*/) {}
  // The run has ended: BtVolta visible below the view, then the save dialog
  // (the view is saved only to a file the operator chose there).
  virtual void finishCapture() = 0;
};

// The capture's state, owned by the window for the whole program run.
struct CaptureState {
  bool cancelled = false;  // CaptureCancelled: set by the Cancel button, polled between blocks
  bool running = false;    // a run is in progress and its capture file is open
};

// Everything a run talks to.
struct CaptureIo {
  SendFn send;
  std::function<void()> processEvents;  // lets the window handle its pending events
  CaptureView& view;
  CaptureFile& file;
  CaptureState& state;
};

// How a run ended.
enum class CaptureEnd {
  Busy,              // another run is in progress: nothing was done
  NoSuchMode,        // mode outside 1 to 5: nothing was done
  FirstBlockFailed,  // the printer refused the first command: no file, no view
  EndOfData,         // the printer sent ".]}"
  Cancelled,         // the Cancel button stopped it
  PrinterError,      // the printer refused a continuation request
  FileError,         // the capture file could not be created or written
};

struct BlockReply {
  bool ok = false;    // the reply's second character is not "-"
  std::string block;  // CaptureBlock (Windows-1252)
};

// SendBlock: sends one command and makes CaptureBlock from its reply. On a
// refusal the block (the printer's error text after three spaces) is added
// to the reply area.
BlockReply SendBlock(std::string_view command, const SendFn& send, CaptureView& view);

// CaptureToFile: one capture run of a mode, 1 to 5 (see CaptureCommand for
// flag and the fields read). Sends the mode's command, then the continuation
// request after every block, letting the window process its events in
// between, until the printer sends ".]}", refuses, or CaptureState::cancelled
// is seen after a block exchange (the window's send returns at once, with an
// empty text, when the Cancel button ends the wait for a block; a run
// cancelled so before its first block makes no file). Each block before that
// is written to the day's capture file (CaptureFileName) and added to the
// view, the first one whatever it is; an earlier capture under the day's name
// is first kept under a numbered name beside it (KeptCaptureFileName), and
// the view says so; while another run is writing the day's file, this one
// takes the first free numbered name instead (CaptureFile::create). A
// refusal sends the interruption ".41N}" and shows "Erro na Impressora". A
// file that cannot be created or written sends the interruption and ends
// the run with the file's whole path and the system's error text in a
// message box; every whole line written stays in the file, and the view
// keeps every block received.
//
// The hourglass stays on when the run ends normally (the send cycle's early
// end restores the pointer); error paths restore it themselves. A run asked
// for while another is in progress (from the window's event processing)
// does nothing.
CaptureEnd CaptureToFile(int mode, std::string_view flag, Fields& fields, CaptureIo& io);

}  // namespace talpex
