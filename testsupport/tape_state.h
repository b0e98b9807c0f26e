// A printer with a detail-tape memory worth reading: coupons sold into its
// fiscal state, as a shop's day would leave it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "printer/printer.h"

namespace velto::test {

// Sells `coupons` coupons of `items` items each through the printer's own
// command side. Throws std::runtime_error when the printer refuses one.
void SellCoupons(velto::emu::Printer& printer, int coupons, int items = 3);

// A fresh state file for velto-emu --state: ten days of September 2005
// closed by a Z reduction each (reductions 1 to 10, the 5th to the 14th),
// with `coupons` coupons sold on the 14th. Every reading of the capture test
// driver's sequence has data in it.
void PrepareStateFile(const std::string& path, int coupons, int items = 3);

// The same printer with its state in memory, its clock standing still at
// 10:00 of 15 September 2005: two printers made so are alike in every byte.
std::unique_ptr<velto::emu::Printer> SequencePrinter(int coupons, int items = 3);

// Civil seconds (the printer's clock) at 10:00 of a day of September 2005.
std::int64_t September2005(unsigned day);

}  // namespace velto::test
