// The command link: one command text out through the serial library, the
// printer's next frame back as its reply.
#include "prnlink.h"

#include <cabrix.h>
#include <cabrix_cancel.h>
#include <cabrix_frame_order.h>
#include <cabrix_link_failure.h>
#include <cabrix_open_failure.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "velto/c_text.h"
#include "velto/command_exchange.h"
#include "velto/cp1252.h"
#include "velto/protocol.h"
#include "velto/stderr_line.h"
#include "wakeup_channel.h"

namespace prnlink {
namespace {

constexpr char kId[] = "SERIAL";
constexpr std::size_t kMaxReply = 255;  // what the reply buffer's length byte counts
constexpr int kLogKilobytes = 500;      // the serial library's own log, size-limited
constexpr int kAckSeconds = 2;          // a printer acknowledges at once; 2 is the least

struct Link {
  std::mutex mutex;
  int port = 0;         // 0: closed
  std::string failure;  // why the last AbrePorta failed (Windows-1252); empty after one that opened
  std::chrono::seconds replyWait{5};
  WakeupChannel wakeups;
  std::mutex wakeupsMutex;  // the channel's opening and closing, against InterrompeComando
  std::atomic<bool> interrupted{false};  // InterrompeComando: the command under way is given up
  velto::CommandExchange exchange;       // the open link's exchanges, in order
  std::atomic<bool> stderrLines{true};   // AvisosEmStderr
};

Link& TheLink() {
  static Link link;
  return link;
}

void CloseLocked(Link& link) {
  ECFGetMessageONSerial(0, kId);
  ECFCloseSerial();
  {
    std::lock_guard channel(link.wakeupsMutex);
    link.wakeups.close();
  }
  link.port = 0;
}

// One line on standard error, unless the host reports failures itself.
void Tell(const Link& link, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
void Tell(const Link& link, const char* format, ...) {
  if (!link.stderrLines.load()) return;
  va_list args;
  va_start(args, format);
  velto::StderrLineV("prnlink", format, args);
  va_end(args);
}

// The serial library's calls for the exchanges, and the wait for its
// notification on this link's channel.
velto::SerialCalls CallsOf(Link& link) {
  velto::SerialCalls calls;
  calls.write = [](const char* text, int count) { return ECFWriteSerial(text, count, kId); };
  calls.read = [](char* buffer, int size) { return ECFReadSerial(buffer, size, kId); };
  calls.dropEarlier = [] { return CabrixDropEarlierFrames(); };
  calls.linkFailure = [] {
    char text[512];
    const int n = CabrixLinkFailure(text, sizeof text);
    return n > 0 ? std::string(text) : std::string();
  };
  calls.drainNotifications = [&link] { link.wakeups.drain(); };
  calls.awaitNotification = [&link](std::chrono::milliseconds most) { link.wakeups.wait(most); };
  calls.cancelled = [&link] { return link.interrupted.load(); };
  return calls;
}

// What the reply buffer holds when the printer gave no reply: a refusal in
// words (Windows-1252), ".-" and a four-character head naming the port, so
// that the console shows what happened and every block-wise reading stops
// there instead of taking the silence for a block.
void FailureReply(unsigned char* reply, int port, const char* words) {
  char text[kMaxReply + 1];
  const int n = port > 0 ? std::snprintf(text, sizeof text, ".-COM%d %s}", port, words)
                         : std::snprintf(text, sizeof text, ".----- %s}", words);
  const std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(n), kMaxReply);
  reply[0] = static_cast<unsigned char>(length);
  std::memcpy(reply + 1, text, length);
}

// Why the serial library could not open its port (Windows-1252): the
// device's path and the system's reason; empty when it did not say.
std::string SerialOpenFailure() {
  char text[512];
  const int n = CabrixOpenFailure(text, sizeof text);
  return n > 0 ? std::string(text) : std::string();
}

}  // namespace
}  // namespace prnlink

using prnlink::FailureReply;

extern "C" {

PRNLINK_API int PRNLINK_CALL AbrePorta(int port, int timeout, int baud) {
  prnlink::Link& link = prnlink::TheLink();
  std::lock_guard lock(link.mutex);
  if (link.port != 0) prnlink::CloseLocked(link);
  link.failure.clear();
  bool opened = false;
  {
    std::lock_guard channel(link.wakeupsMutex);
    opened = link.wakeups.open();
  }
  if (!opened) {
    link.failure = "COM" + std::to_string(port) + ": sem canal de aviso do sistema";
    Tell(link, "COM%d: sem canal de aviso do sistema; porta não aberta", port);
    return 0;
  }
  // The serial library takes 1 to 60 seconds for its wait on the line.
  const int lineWait = std::clamp(timeout, 1, 60);
  if (const int rc = ECFOpenSerial(port, baud, lineWait, prnlink::kLogKilobytes, 0, prnlink::kId);
      rc != 0) {
    const std::string cause = prnlink::SerialOpenFailure();
    link.failure = "COM" + std::to_string(port) + " " +
                   (cause.empty() ? "n\xE3o p\xF4"
                                    "de ser aberta (ECFOpenSerial " +
                                        std::to_string(rc) + ")"
                                  : "(" + cause + ")");
    Tell(link, "COM%d a %d baud não pôde ser aberta: %s", port, baud,
         cause.empty() ? ("ECFOpenSerial devolveu " + std::to_string(rc)).c_str()
                       : velto::Cp1252ToUtf8(cause).c_str());
    {
      std::lock_guard channel(link.wakeupsMutex);
      link.wakeups.close();
    }
    return 0;
  }
  ECFSetTempoAckSerial(prnlink::kAckSeconds, prnlink::kId);
  ECFGetMessageONSerial(link.wakeups.notifyDescriptor(), prnlink::kId);
  link.exchange = velto::CommandExchange(prnlink::CallsOf(link));
  link.port = port;
  link.replyWait = std::chrono::seconds(std::max(timeout, 1));
  return 1;
}

PRNLINK_API void PRNLINK_CALL EnviaComando(const char* command, unsigned char* reply) {
  if (reply == nullptr) return;
  reply[0] = 0;
  prnlink::Link& link = prnlink::TheLink();
  std::lock_guard lock(link.mutex);
  if (link.port == 0) {
    Tell(link, "comando não enviado: nenhuma porta aberta");
    FailureReply(reply, 0, "nenhuma porta aberta: comando n\xE3o enviado");
    return;
  }
  const std::size_t length = command ? strnlen(command, velto::kMaxCommandLength + 1) : 0;
  if (length == 0 || length > velto::kMaxCommandLength) {
    const std::string limit = "mais de " + std::to_string(velto::kMaxCommandLength) + " caracteres";
    Tell(link, "comando não enviado: %s", length == 0 ? "texto vazio" : limit.c_str());
    FailureReply(reply, link.port,
                 length == 0 ? "comando vazio: n\xE3o enviado"
                             : ("comando com " + limit + ": n\xE3o enviado").c_str());
    return;
  }
  link.interrupted = false;
  const velto::Exchanged exchanged =
      link.exchange.Exchange(std::string_view(command, length), link.replyWait);
  if (exchanged.leftovers > 0)
    Tell(link, "%d resposta(s) atrasada(s) descartada(s) antes do comando", exchanged.leftovers);
  const std::string failure = velto::Cp1252ToUtf8(exchanged.failure);
  switch (exchanged.end) {
    case velto::ExchangeEnd::kReply:
      break;
    case velto::ExchangeEnd::kNeverStops:
      FailureReply(reply, link.port, "o ECF n\xE3o para de enviar: comando n\xE3o enviado");
      return;
    case velto::ExchangeEnd::kOutOfStep: {
      Tell(link,
           "COM%d: resposta anterior do ECF ainda pendente, sem eco da sincronia em %lld s; "
           "comando não enviado",
           link.port, static_cast<long long>(link.replyWait.count()));
      char words[128];
      std::snprintf(words, sizeof words,
                    "resposta anterior do ECF ainda pendente (sem eco da sincronia em %lld s): "
                    "comando n\xE3o enviado",
                    static_cast<long long>(link.replyWait.count()));
      FailureReply(reply, link.port, words);
      return;
    }
    case velto::ExchangeEnd::kNotAcknowledged:
      Tell(link, "COM%d: o ECF não confirmou o comando (resultado %d)", link.port,
           exchanged.written);
      FailureReply(reply, link.port, "o ECF n\xE3o confirmou o comando (recusado ou sem resposta)");
      return;
    case velto::ExchangeEnd::kTransmissionFailed:
      Tell(link, "COM%d: o ECF não confirmou o comando (resultado %d)%s%s", link.port,
           exchanged.written, failure.empty() ? "" : ": ", failure.c_str());
      FailureReply(reply, link.port,
                   exchanged.failure.empty()
                       ? "falha na transmiss\xE3o do comando (linha ca\xED"
                         "da ou porta perdida)"
                       : ("falha na transmiss\xE3o do comando: " + exchanged.failure).c_str());
      return;
    case velto::ExchangeEnd::kLinkLost:
      Tell(link, "COM%d: %s", link.port, failure.c_str());
      FailureReply(reply, link.port, exchanged.failure.c_str());
      return;
    case velto::ExchangeEnd::kReplyUnknown:
      FailureReply(reply, link.port,
                   "interrup\xE7\xE3o enviada; sua resposta n\xE3o se distingue de uma anterior");
      return;
    case velto::ExchangeEnd::kCancelled:
      Tell(link, "COM%d: comando interrompido", link.port);
      FailureReply(reply, link.port, "comando interrompido");
      return;
    case velto::ExchangeEnd::kNoReply: {
      Tell(link, "COM%d: sem resposta do ECF em %lld s", link.port,
           static_cast<long long>(link.replyWait.count()));
      char words[64];
      std::snprintf(words, sizeof words, "sem resposta do ECF em %lld s",
                    static_cast<long long>(link.replyWait.count()));
      FailureReply(reply, link.port, words);
      return;
    }
  }
  const std::string& text = exchanged.reply;
  const std::size_t kept = std::min(text.size(), prnlink::kMaxReply);
  if (kept < text.size()) {
    Tell(link, "COM%d: resposta de %zu caracteres cortada em %zu", link.port, text.size(), kept);
  }
  reply[0] = static_cast<unsigned char>(kept);
  std::memcpy(reply + 1, text.data(), kept);
}

PRNLINK_API void PRNLINK_CALL InterrompeComando(void) {
  // No lock: the call under way holds it.
  prnlink::Link& link = prnlink::TheLink();
  link.interrupted = true;
  CabrixCancelWrite();
  // The wait for the reply ends now, not at its next look.
  std::lock_guard channel(link.wakeupsMutex);
  link.wakeups.wake();
}

PRNLINK_API void PRNLINK_CALL AvisosEmStderr(int ligados) {
  prnlink::TheLink().stderrLines = ligados != 0;
}

PRNLINK_API int PRNLINK_CALL UltimaFalha(char* text, int size) {
  prnlink::Link& link = prnlink::TheLink();
  std::lock_guard lock(link.mutex);
  return velto::CopyToCaller(link.failure, text, size);
}

PRNLINK_API void PRNLINK_CALL FechaPorta(int port) {
  prnlink::Link& link = prnlink::TheLink();
  std::lock_guard lock(link.mutex);
  if (link.port == 0 || link.port != port) return;
  prnlink::CloseLocked(link);
}

}  // extern "C"
