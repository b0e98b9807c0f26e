// The send cycle of "&Enviar", without a window: the page's composer builds
// the command, a reading may go to the media capture instead, a command
// longer than the send buffer is refused, the command goes out through the
// link, and the page's reply hook decodes the reply. The window only shows
// what the cycle tells it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "page/page_model.h"

namespace talpex {

// What the cycle shows and asks of the window around it.
class CycleView {
 public:
  virtual ~CycleView() = default;
  // The reply area emptied, at the start of each cycle.
  virtual void clearReply() = 0;
  // A modal message box (UTF-8).
  virtual void showMessage(std::string_view utf8) = 0;
  // The busy cursor on (1) or off (0).
  virtual void setBusyCursor(int on) = 0;
  // The composer handed a reading to the media capture: the capture runs in
  // `mode` with the simplified-reading flag (one letter, or empty).
  virtual void startCapture(int mode, std::string_view flag) = 0;
  // The command is about to go out: "&Enviar" off, CommandText and, when
  // there is one, CommandTail shown as sent (Windows-1252), busy cursor on.
  virtual void showSending(std::string_view text, std::string_view tail) = 0;
  // The reply came and its hook ran: the reply shown (Windows-1252), busy
  // cursor off, "&Enviar" on again.
  virtual void showReply(std::string_view reply) = 0;
};

// The texts the cycle keeps between runs: a page without a composer sends
// CommandText as the last cycle left it.
struct CycleTexts {
  std::string commandText;  // CommandText, ESC included
  std::string commandTail;  // CommandTail (only ESC.12)
  std::string replyText;    // ReplyText, the last reply
};

// How a cycle ended.
enum class CycleEnd {
  Sent,             // sent, the reply shown
  ComposeFailed,    // the composer reported an error: nothing sent
  EndedEarly,       // the composer asked for nothing to be sent
  HandedToCapture,  // the reading went to the media capture
  TooLong,          // longer than the send buffer: nothing sent
};

// The check of every command the window sends, in a cycle or a capture:
// true when a command of `length` characters fits the send buffer; when it
// does not, the view shows the operator why, and nothing may be sent.
bool FitsSendBuffer(std::size_t length, CycleView& view);

// The simplified-reading flag a capture of `mode` takes: only the
// fiscal-memory readings (modes 2 and 3) take the composer's letter.
std::string CaptureFlag(int mode, char letter);

// One run of "&Enviar" for `page` (null: no page, CommandText as it is).
// Every command, the first and those of the reply hook, goes through `link`;
// the reply hook's commands are checked against the send buffer too.
CycleEnd RunSendCycle(const CommandPage* page, Fields& fields, ConsoleState& state, Exchange& link,
                      CycleView& view, CycleTexts& texts);

}  // namespace talpex
