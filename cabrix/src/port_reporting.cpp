#include "port_reporting.h"

#include <optional>
#include <string>

#include "link.h"
#include "log.h"
#include "port.h"
#include "text_format.h"

namespace cabrix {

namespace {

// The reporting form of the speed and line-parameter calls: the port that
// does not exist, or a conflict with the routine's code.
bool ReportedSetting(Link& link, SioResult rc, const char* noPort, const char* conflict) {
  if (rc == SioError::kBadIndex) {
    LogNotice(link, noPort);
    return false;
  }
  if (rc.failed()) {
    LogNotice(link, Format(conflict, rc.number()));
    return false;
  }
  return true;
}

}  // namespace

bool ReportBaud(Link& link, int p, std::uint32_t rate) {
  return ReportedSetting(link, SioBaud(link, p, BaudCodeOf(rate)), "ERRO DE PORTA (Baud)",
                         "ERRO - CONFLITO DE PORTA NO SISTEMA - status =(%d) (Baud)");
}

bool ReportParms(Link& link, int p) {
  return ReportedSetting(link, SioParms(link, p, 0, 0, 8), "ERRO DE PORTA (Parms)",
                         "ERRO - CONFLITO DE PORTA NO SISTEMA \r\n status =(%d) (Parms)");
}

namespace {

// The reporting form shared by the line, status and queue calls: the value,
// or nothing for a failure (logged when the port does not exist or is not
// open).
std::optional<int> Reported(Link& link, SioResult rc, const char* what) {
  if (rc == SioError::kBadIndex) {
    LogNotice(link, std::string("ERRO - PORTA NÃO EXISTE (") + what + ")");
  } else if (rc == SioError::kNotOpen) {
    LogNotice(link, std::string("ERRO - PORTA NÃO ABERTA (") + what + ")");
  }
  if (rc.failed()) return std::nullopt;
  return rc.value();
}

}  // namespace

bool ReportDtrOn(Link& link) {
  return Reported(link, SioDTR(link, link.ports.linkIndex, 'S'), "SioDTR").has_value();
}
bool ReportRtsOn(Link& link) {
  return Reported(link, SioRTS(link, link.ports.linkIndex, 'S'), "SioRTS - set ").has_value();
}
bool ReportRtsOff(Link& link) {
  return Reported(link, SioRTS(link, link.ports.linkIndex, 'C'), "SioRTS - clear").has_value();
}
std::optional<int> ReportCts(Link& link) {
  return Reported(link, SioCTS(link, link.ports.linkIndex), "SioCTS");
}
std::optional<int> ReportDsr(Link& link) {
  return Reported(link, SioDSR(link, link.ports.linkIndex), "SioDSR");
}
std::optional<int> ReportTxQue(Link& link) {
  return Reported(link, SioTxQue(link, link.ports.linkIndex), "SioTxQue");
}
std::optional<int> ReportRxQue(Link& link) {
  return Reported(link, SioRxQue(link, link.ports.linkIndex), "SioRxQue");
}
bool ReportRxClear(Link& link) {
  return Reported(link, SioRxClear(link, link.ports.linkIndex), "SioRxClear").has_value();
}

}  // namespace cabrix
