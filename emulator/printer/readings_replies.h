// The replies of the query commands, laid out by position: the totals
// reading (ESC.27), the transaction status (ESC.28), the table reading
// (ESC.29) and the printer status (ESC.23). Each returns the reply's text
// from position 3 on (after ".+", without the final "}").
#pragma once

#include <optional>
#include <string>

#include "printer/ecf.h"

namespace velto::emu {

// The type characters ESC.27 accepts on this printer.
bool TotalsTypeAvailable(const Ecf& ecf, char type);
std::string TotalsBody(const Ecf& ecf, char type);

// letter: none for the general layout, else "B"-"F" (Pirel) or "W"-"Z" (Kova).
bool StatusLetterAvailable(const Ecf& ecf, char letter);
std::string StatusBody(const Ecf& ecf, std::optional<char> letter);

bool TableTypeAvailable(const Ecf& ecf, char type);
std::string TableBody(const Ecf& ecf, char type);

std::string PrinterStatusBody(const Ecf& ecf);

// The document state as one code character and an eight-character name.
char TransactionCode(const State& s);
std::string TransactionName(const State& s);
// "0" free, "1" a previous day waits for its Z, "2" the day's Z is done.
char ReductionStatus(const Ecf& ecf);

}  // namespace velto::emu
