// Programming that needs the printer's rules (the clock and the user
// registration); the plain tables are written by their command handlers.
#include "printer/ecf.h"
#include "printer/errors.h"
#include "printer/text_format.h"

namespace velto::emu {

void Ecf::SetClock(std::int64_t when) {
  RequireNoDocument();
  if (when < s_.lastDocumentTime) Refuse(ErrorCode::kClockBackwards);
  s_.clockOffset = when - clock_();
}

void Ecf::SetDaylightSaving(bool on) {
  RequireNoDocument();
  if (s_.dst == on) Refuse(ErrorCode::kDstUnchanged);
  std::int64_t shift = on ? 3600 : -3600;
  if (Now() + shift < s_.lastDocumentTime) Refuse(ErrorCode::kClockBackwards);
  s_.clockOffset += shift;
  s_.dst = on;
}

void Ecf::ChangeRegistration(const std::string& cnpj, const std::string& ie, const std::string& im,
                             const std::optional<std::string>& currency) {
  RequireNoMovement();
  std::string newCnpj = Trim(cnpj);
  std::string newIe = Trim(ie);
  // A new taxpayer is a new user of the printer.
  if (newCnpj != s_.cnpj || newIe != s_.ie) s_.userNumber += 1;
  s_.cnpj = newCnpj;
  s_.ie = newIe;
  s_.im = Trim(im);
  if (currency) s_.userCurrency = Trim(*currency);
}

}  // namespace velto::emu
