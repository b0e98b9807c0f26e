#include "cycle/send_cycle.h"

#include <exception>

#include "velto/protocol.h"

namespace talpex {
namespace {

// The link as the reply hooks reach it: each command within the send
// buffer's limit, a longer one refused in a message and not sent.
class BoundedExchange : public Exchange {
 public:
  BoundedExchange(Exchange& link, CycleView& view) : link_(link), view_(view) {}
  std::string send(std::string_view command) override {
    if (!FitsSendBuffer(command.size(), view_)) return {};
    return link_.send(command);
  }

 private:
  Exchange& link_;
  CycleView& view_;
};

}  // namespace

bool FitsSendBuffer(std::size_t length, CycleView& view) {
  if (length <= velto::kMaxCommandLength) return true;
  view.showMessage("O comando tem " + std::to_string(length) + " caracteres, mais do que os " +
                   std::to_string(velto::kMaxCommandLength) +
                   " que podem ser enviados de uma vez. Nada foi enviado.");
  return false;
}

std::string CaptureFlag(int mode, char letter) {
  return mode == 2 || mode == 3 ? std::string(1, letter) : std::string();
}

CycleEnd RunSendCycle(const CommandPage* page, Fields& fields, ConsoleState& state, Exchange& link,
                      CycleView& view, CycleTexts& texts) {
  view.clearReply();
  texts.commandTail.clear();
  if (page && page->compose) {
    Composition composed;
    try {
      composed = page->compose(fields, state);
    } catch (const std::exception& e) {
      view.showMessage(e.what());
      return CycleEnd::ComposeFailed;
    }
    // A reading handed to the media capture ends the cycle early as well.
    if (!composed.send || composed.captureMode != 0) {
      const bool capture = composed.captureMode != 0;
      if (capture) {
        state.captureCancelled = false;
        view.startCapture(composed.captureMode,
                          CaptureFlag(composed.captureMode, composed.captureFlag));
      }
      view.setBusyCursor(0);
      return capture ? CycleEnd::HandedToCapture : CycleEnd::EndedEarly;
    }
    texts.commandText = std::move(composed.text);
    texts.commandTail = std::move(composed.tail);
  }
  // The send buffer holds velto::kMaxCommandLength characters; a longer
  // command is not sent at all.
  const std::size_t length = texts.commandText.size() + texts.commandTail.size();
  if (!FitsSendBuffer(length, view)) return CycleEnd::TooLong;

  view.showSending(texts.commandText, texts.commandTail);
  texts.replyText = link.send(texts.commandText + texts.commandTail);
  if (page && page->onReply) {
    BoundedExchange bounded(link, view);
    try {
      page->onReply(fields, state, bounded, texts.replyText);
    } catch (const std::exception& e) {
      view.showMessage(e.what());
    }
  }
  view.showReply(texts.replyText);
  return CycleEnd::Sent;
}

}  // namespace talpex
