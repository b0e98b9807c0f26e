#include "printer_link.h"

#include <chrono>
#include <cstdlib>

#include "platform.h"
#include "velto/command_exchange.h"
#include "velto/cp1252.h"

namespace drenix {
namespace {

// Link settings: a printer acknowledges a frame at once, so two seconds
// cover its answer; a frame goes out at most three times.
constexpr int kConnectSeconds = 2;
constexpr int kAckSeconds = 2;
constexpr int kAttempts = 3;
constexpr int kLogKilobytes = 500;

// How long a printer may take to produce a block after acknowledging the
// command. The serial library's notification ends the wait as soon as the
// reply has arrived.
constexpr std::chrono::seconds kReplyTime{10};

}  // namespace

PrinterLink& TheLink() {
  static PrinterLink& link = *new PrinterLink;  // still there for the close at exit
  return link;
}

bool PrinterLink::EnsureSerialLibrary() {
  if (lib_ == nullptr) lib_ = LoadSerialLibrary();
  return lib_ != nullptr;
}

void PrinterLink::CloseAtExit() {
  PrinterLink& link = TheLink();
  // A call still running on another thread keeps its link.
  const auto lock = link.TryCall();
  if (lock) link.Close();
}

bool PrinterLink::Open(int port, int baud, const char* id) {
  Close();
  lib_->setTempoAck(kAckSeconds, id);
  lib_->setTimeConexao(kConnectSeconds, kAttempts, id);
  // Before the link opens, so that its first notification already comes here.
  lib_->getMessageOn(TheNotifications().WriteEnd(), id);
  // Error dialogs stay off: failures reach the host as results.
  if (lib_->open(port, baud, kConnectSeconds, kLogKilobytes, 0, id) != 0) {
    lib_->close();
    return false;
  }
  open_ = true;
  exchange_ = velto::CommandExchange(Calls(id));
  // The serial library makes its state when a link first opens and destroys
  // it at exit, so this is registered only after the first open and runs
  // before that.
  if (!closeAtExit_) closeAtExit_ = std::atexit(CloseAtExit) == 0;
  return true;
}

int PrinterLink::FindSpeed() {
  return lib_->getBaudRate();
}

velto::SerialCalls PrinterLink::Calls(const char* id) const {
  // The identification text is the caller's: it is kept for the link's life.
  const std::string ident = id != nullptr ? id : "";
  const SerialLibrary* lib = lib_;
  velto::SerialCalls calls;
  calls.write = [lib, ident](const char* text, int count) {
    return lib->write(text, count, ident.c_str());
  };
  calls.read = [lib, ident](char* buffer, int size) {
    return lib->read(buffer, size, ident.c_str());
  };
  if (lib->dropEarlierFrames != nullptr)
    calls.dropEarlier = [lib] { return lib->dropEarlierFrames(); };
  calls.linkFailure = [lib] { return lib->linkFailure(); };
  calls.drainNotifications = [] { TheNotifications().Drain(); };
  calls.awaitNotification = [](std::chrono::milliseconds most) { TheNotifications().Wait(most); };
  return calls;
}

std::optional<std::string> PrinterLink::Exchange(std::string_view command, const char*) {
  const velto::Exchanged exchanged = exchange_.Exchange(command, kReplyTime);
  lastFailure_ = velto::Cp1252ToUtf8(exchanged.failure);
  if (exchanged.end != velto::ExchangeEnd::kReply) return std::nullopt;
  return exchanged.reply;
}

void PrinterLink::Close() {
  if (open_) lib_->close();
  open_ = false;
}

}  // namespace drenix
