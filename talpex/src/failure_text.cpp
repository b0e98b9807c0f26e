/*
 * Builds one-line messages for refused or unanswered commands: QuotedReason pulls code and text
 * from a refusal reply and converts them to UTF-8, and RefusedText and NoAnswerText wrap that
 * quote, leaving it out when the reply holds no refusal.
 */
#include "failure_text.h"

#include <optional>

#include "velto/cp1252.h"
#include "velto/protocol.h"

namespace talpex::cli {

std::string QuotedReason(std::string_view reply) {
  const std::optional<velto::Refusal> refusal = velto::RefusalOf(reply);
  if (!refusal) return {};
  std::string words = refusal->code;
  // The space goes in only with text, so a bare code quotes as "0001".
  if (!refusal->text.empty()) words += " " + refusal->text;
  return "\"" + velto::Cp1252ToUtf8(words) + "\"";
}

std::string RefusedText(std::string_view reply, std::string_view what) {
  const std::string reason = QuotedReason(reply);
  return "the printer refused " + std::string(what) + (reason.empty() ? "" : " (" + reason + ")");
}

std::string NoAnswerText(std::string_view reply, const LinkOptions& link) {
  const std::string reason = QuotedReason(reply);
  const std::string port = "COM" + std::to_string(link.port);
  return "no answer from the printer" + (reason.empty() ? "" : " (" + reason + ")") + "; " + port +
         " was tried at " + std::to_string(link.baud) +
         " baud: if the printer runs at another speed, \"talpex --port " +
         std::to_string(link.port) + " discover\" finds it";
}

}  // namespace talpex::cli
