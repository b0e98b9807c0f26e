#include "velto/system_error.h"

namespace velto {

std::string SystemErrorText(int error) {
  return SystemErrorTextIn(error, "pt_BR.UTF-8");
}

std::string FailureText(std::string_view what, std::string_view reason) {
  std::string text(what);
  text += ": ";
  text += reason;
  return text;
}

}  // namespace velto
