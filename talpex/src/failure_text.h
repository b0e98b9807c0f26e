// What talpex says when the printer did not do what was asked: one line in
// its own words, quoting the printer's or the command link's reason as it
// stands (never restated in another language).
#pragma once

#include <string>
#include <string_view>

#include "printer_link.h"

namespace talpex::cli {

// The words of a refusal or of the link's refusal in words (".-0001
// Comando inexistente}", ".-COM1 sem resposta do ECF em 5 s}"), between
// quotes, as UTF-8: "\"0001 Comando inexistente\"". Empty for a reply that
// holds none.
std::string QuotedReason(std::string_view reply);

// "the printer refused the command (\"0001 Comando inexistente\")", with
// `what` in place of "the command".
std::string RefusedText(std::string_view reply, std::string_view what = "the command");

// "no answer from the printer (\"COM1 sem resposta do ECF em 5 s\"); COM1
// was tried at 9600 baud: if the printer runs at another speed, \"talpex
// --port 1 discover\" finds it".
std::string NoAnswerText(std::string_view reply, const LinkOptions& link);

}  // namespace talpex::cli
