// The reporting layer over the port routines: on the port of the open link,
// a routine's failure is logged in the words the log has always used.
#pragma once

#include <cstdint>
#include <optional>

namespace cabrix {

struct Link;

// Reporting layer: on the port of the open link, logs a failure and returns
// false or nothing for it; otherwise the routine's own value.
bool ReportBaud(Link& link, int p, std::uint32_t rate);
bool ReportParms(Link& link, int p);
bool ReportDtrOn(Link& link);
bool ReportRtsOn(Link& link);
bool ReportRtsOff(Link& link);
std::optional<int> ReportCts(Link& link);
std::optional<int> ReportDsr(Link& link);
std::optional<int> ReportTxQue(Link& link);
std::optional<int> ReportRxQue(Link& link);
bool ReportRxClear(Link& link);

}  // namespace cabrix
