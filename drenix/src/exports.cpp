// The five calls a host makes. All state is process-wide; there is no
// handle. drenix.h holds the tables of capture types and the results.
#include <string>
#include <string_view>

#include "capture_run.h"
#include "capture_types.h"
#include "drenix.h"
#include "platform.h"
#include "printer_link.h"
#include "serial_library.h"
#include "velto/link_identification.h"
#include "velto/protocol.h"
#include "velto/stderr_line.h"
#include "windows_path.h"

namespace drenix {
namespace {

// Results of the exports besides the capture results: a rejected argument, another call already
// running, and a serial library that could not be loaded.
constexpr int32_t kBadArgument = -2;
constexpr int32_t kBusy = -3;
constexpr int32_t kNoSerialLibrary = -5;

// Writes one stderr line explaining why a capture did not finish, and nothing on kCaptured.
// kRefused and kFileError have their own messages. Any other result is explained from the report,
// checked in this order: a non-empty last reply means the printer sent something that is not a
// reply; keptPartial means the blocks received were kept in the file; a block count above zero
// means blocks arrived but the file could not be written; otherwise the request went unanswered.
// The reply is cut to 200 bytes.
void TellOutcome(int result, const CaptureReport& report, const std::filesystem::path& output,
                 const std::string& linkFailure) {
  const std::string path = output.string();
  const std::string reply = report.lastReply.substr(0, 200);
  switch (result) {
    case kCaptured:
      return;
    case kRefused:
      velto::StderrLine("drenix", "o ECF recusou a leitura (%s); %s ficou como estava",
                        reply.c_str(), path.c_str());
      return;
    case kFileError:
      velto::StderrLine("drenix", "não foi possível criar ou gravar %s; a leitura foi interrompida",
                        path.c_str());
      return;
    default:
      break;
  }
  // What the serial library said of the line, when it did.
  const std::string why =
      linkFailure.empty() ? std::string("sem resposta, linha caída ou com ruído") : linkFailure;
  if (!reply.empty()) {
    velto::StderrLine("drenix",
                      "o ECF respondeu algo que não é uma resposta (%s); %s ficou como estava",
                      reply.c_str(), path.c_str());
  } else if (report.keptPartial) {
    velto::StderrLine(
        "drenix",
        "o ECF parou de responder (%s) depois de %d bloco(s); os blocos recebidos ficaram em %s",
        why.c_str(), report.blocks, path.c_str());
  } else if (report.blocks > 0) {
    velto::StderrLine("drenix",
                      "o ECF parou de responder depois de %d bloco(s), e %s não pôde ser gravado",
                      report.blocks, path.c_str());
  } else {
    velto::StderrLine("drenix",
                      "o ECF não respondeu ao pedido da leitura (%s); %s ficou como estava",
                      why.c_str(), path.c_str());
  }
}

// A bad argument: says which and why, and gives the result that says so.
int32_t Refuse(const char* call, const std::string& why) {
  velto::StderrLine("drenix", "%s recusada: %s", call, why.c_str());
  return kBadArgument;
}

// A null pointer prints as "nula". Other text is cut to 40 bytes and put in double quotes, e.g.
// SERIAL1 becomes "SERIAL1".
std::string Quoted(const char* text) {
  return text == nullptr ? std::string("nula") : "\"" + std::string(text).substr(0, 40) + "\"";
}

// The identification check of every call: empty when it passes, else why.
std::string BadIdentification(const char* id) {
  if (velto::IsLinkIdentification(id)) return {};
  return "identificação " + Quoted(id) + " não começa por SERIAL";
}

// A null pointer becomes an empty view, so callers treat null and "" alike: TextPlan takes the
// default limits and Capture takes the default file name.
std::string_view Text(const char* s) {
  return s == nullptr ? std::string_view() : std::string_view(s);
}

// Opens the link for OpenDllPorta and OpenDllECF: 1 opened, else a result.
int32_t OpenLink(const char* call, int32_t port, int32_t baud, const char* id) {
  // The checks run in this order, each refused with kBadArgument and a stderr line:
  // identification, port 1 to 16, then a known line speed. Only then is the serial library loaded
  // (kNoSerialLibrary) and the port opened (kNoAnswer). kCaptured stands for "opened".
  if (std::string why = BadIdentification(id); !why.empty()) return Refuse(call, why);
  if (port < 1 || port > 16) {
    return Refuse(call, "porta " + std::to_string(port) + " fora de 1 a 16");
  }
  if (!velto::IsLineSpeed(baud)) {
    return Refuse(
        call, "velocidade " + std::to_string(baud) + " não é " + velto::LineSpeedsInWords(" nem "));
  }
  PrinterLink& link = TheLink();
  if (!link.EnsureSerialLibrary()) return kNoSerialLibrary;
  if (!link.Open(port, baud, id)) {
    // The serial library knows which device it tried and what the system said.
    const std::string cause = link.serialLibrary()->openFailure();
    velto::StderrLine("drenix", "COM%d não pôde ser aberta%s", port,
                      cause.empty() ? "" : (" (" + cause + ")").c_str());
    return kNoAnswer;
  }
  return kCaptured;
}

int32_t Capture(const char* call, const std::optional<CapturePlan>& plan, const std::string& why,
                const char* path, OutputFormat format, bool append,
                std::chrono::year_month_day today, const char* id) {
  if (!plan) return Refuse(call, why);
  std::optional<std::filesystem::path> output;
  // An empty or null path gives the plan's default name, stem-yyyymmdd plus its extension, taken
  // as a relative path. A given path must pass HostPath, and null from it refuses the call.
  if (Text(path).empty()) {
    output = std::filesystem::path(DefaultFileName(*plan, today));
  } else {
    output = HostPath(path);
    if (!output) {
      return Refuse(call, "caminho " + Quoted(path) + ": só o drive c: existe neste sistema");
    }
  }
  PrinterLink& link = TheLink();
  if (!link.open()) {
    velto::StderrLine("drenix", "nenhuma porta aberta: a leitura não foi pedida");
    return kNoAnswer;
  }
  CaptureReport report;
  const int result = RunCapture(
      plan->commands, format, *output, append,
      [&](std::string_view command) { return link.Exchange(command, id); }, &report);
  TellOutcome(result, report, *output, link.lastFailure());
  return result;
}

}  // namespace
}  // namespace drenix

using namespace drenix;

extern "C" {

// Every export takes the call lock first and returns kBusy at once when another call holds it. The
// lock is released as the export returns.
DRENIX_API int32_t DRENIX_CALL OpenDllPorta(int32_t port, int32_t baud, const char* id) {
  const auto lock = TheLink().TryCall();
  if (!lock) return kBusy;
  return OpenLink("OpenDllPorta", port, baud, id);
}

DRENIX_API int32_t DRENIX_CALL OpenDllECF(char* /*reserved*/, int32_t port, int32_t baud,
                                          const char* id) {
  const auto lock = TheLink().TryCall();
  if (!lock) return kBusy;
  const int32_t opened = OpenLink("OpenDllECF", port, baud, id);
  if (opened != kCaptured) return opened;
  // After opening, the printer's speed is sought. A result of 0 or less closes the link again and
  // gives kNoAnswer when negative and 0 when zero; a positive speed is returned in place of the
  // open result.
  const int32_t speed = TheLink().FindSpeed();
  if (speed <= 0) {
    TheLink().Close();
    return speed < 0 ? kNoAnswer : 0;
  }
  return speed;
}

DRENIX_API int32_t DRENIX_CALL CaptBinDllECF(int32_t type, const char* path, const char* id) {
  // The date is read once, so the plan's date defaults and the default file name agree even if the
  // call straddles midnight.
  const auto today = LocalToday();
  const auto lock = TheLink().TryCall();
  if (!lock) return kBusy;
  if (std::string why = BadIdentification(id); !why.empty()) return Refuse("CaptBinDllECF", why);
  std::string why;
  const auto plan = BinaryPlan(type, &why);
  return Capture("CaptBinDllECF", plan, why, path, OutputFormat::Binary, false, today, id);
}

DRENIX_API int32_t DRENIX_CALL CaptTxtDllECF(int32_t type, const char* first, const char* last,
                                             const char* path, int32_t flag, const char* id) {
  const auto today = LocalToday();
  const auto lock = TheLink().TryCall();
  if (!lock) return kBusy;
  if (std::string why = BadIdentification(id); !why.empty()) return Refuse("CaptTxtDllECF", why);
  // 1 appends the capture to the existing file, and 0 replaces the file.
  if (flag != 0 && flag != 1) {
    return Refuse("CaptTxtDllECF", "indicador " + std::to_string(flag) +
                                       " não é 0 (substituir o arquivo) nem 1 (acrescentar)");
  }
  std::string why;
  const auto plan = TextPlan(type, Text(first), Text(last), today, &why);
  return Capture("CaptTxtDllECF", plan, why, path, OutputFormat::Text, flag == 1, today, id);
}

DRENIX_API int32_t DRENIX_CALL CloseDllECF(int32_t flag, const char* id) {
  const auto lock = TheLink().TryCall();
  if (!lock) return kBusy;
  if (std::string why = BadIdentification(id); !why.empty()) return Refuse("CloseDllECF", why);
  PrinterLink& link = TheLink();
  // Returns 0 when no link was open and 1 after closing one. A nonzero flag first sends
  // velto::kInterruptCommand, and its reply is ignored.
  if (!link.open()) return 0;
  if (flag != 0) link.Exchange(velto::kInterruptCommand, id);
  link.Close();
  return 1;
}

}  // extern "C"
