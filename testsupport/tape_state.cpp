/*
 * Fills a printer's fiscal state by sending command envelopes to Execute, as its command side
 * would receive them. ForSequence drives the printer's clock from a shared counter, so each
 * command is stamped with the day it is meant for. It runs ten days, each closed by a reduction,
 * and makes the sales on the last day. PrepareStateFile keeps only the state written to the file,
 * while SequencePrinter returns the printer held in memory.
 */
#include "tape_state.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace velto::test {
namespace {

std::string Pad(std::string text, std::size_t width) {
  // Fields have a fixed width: shorter texts are filled with spaces, and longer ones are kept
  // whole.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string Digits(long long value, int width) {
  char buf[32];
  // The number is zero-padded to the width; for example, Digits(37, 4) gives "0037".
  std::snprintf(buf, sizeof buf, "%0*lld", width, value);
  return buf;
}

void Run(velto::emu::Printer& printer, const std::string& body) {
  const std::string reply = printer.Execute("\x1b." + body + "}");
  // The reply's second byte must be '+', so a reply shorter than two bytes is also a refusal.
  if (reply.size() < 2 || reply[1] != '+') {
    throw std::runtime_error("the printer refused ." + body.substr(0, 2) + ": " + reply);
  }
}

}  // namespace

void SellCoupons(velto::emu::Printer& printer, int coupons, int items) {
  for (int c = 0; c < coupons; ++c) {
    Run(printer, "17" + Pad("", 20));
    long long total = 0;
    for (int i = 0; i < items; ++i) {
      // Prices cycle through 50 values from 100 to 1913 cents; with three items, coupon 0 costs
      // 100, 137 and 174.
      const long long price = 100 + 37 * ((c + i) % 50);  // in cents
      total += price;
      Run(printer, "01" + Pad("789000000" + Digits(i, 4), 13) + "0001000" + Digits(price, 9) +
                       Digits(price, 12) + Pad("PRODUTO " + std::to_string(i + 1), 24) +
                       Pad("F", 3));
    }
    // The payment equals the sum of the item prices, for example 411 cents for coupon 0 with three
    // items.
    Run(printer, "10" + std::string("01") + Digits(total, 12));
    std::string messages = "2" + Pad("VOLTE SEMPRE !", 40) + "1" + Pad("OBRIGADO", 40);
    // Two filled message lines and six blank ones make eight fields of 41 characters each.
    for (int m = 0; m < 6; ++m) messages += " " + Pad("", 40);
    Run(printer, "12N" + messages);
  }
}

std::int64_t September2005(unsigned day) {
  using namespace std::chrono;
  const sys_days date = year_month_day{year{2005}, month{9}, std::chrono::day{day}};
  // The value is days since the epoch times 86400, plus ten hours; no time zone is applied.
  return static_cast<std::int64_t>(date.time_since_epoch().count()) * 86400 + 10 * 3600;
}

namespace {

std::unique_ptr<velto::emu::Printer> ForSequence(std::string statePath, int coupons, int items) {
  // The counter is shared with the clock callback, so setting *clock moves the printer's time
  // between commands.
  auto clock = std::make_shared<std::int64_t>(0);
  velto::emu::PrinterOptions options;
  options.statePath = std::move(statePath);
  options.freshState = true;
  options.localClock = [clock] { return *clock; };
  auto printer = velto::emu::MakePrinter(options);
  for (unsigned d = 5; d <= 14; ++d) {
    *clock = September2005(d);
    if (d == 14) SellCoupons(*printer, coupons, items);
    char ddmmyy[8];
    // The reduction's date is ddmmyy, so day 5 gives "050905"; on the 14th the sales come before
    // that day's reduction.
    std::snprintf(ddmmyy, sizeof ddmmyy, "%02u0905", d);
    Run(*printer, std::string("14N") + ddmmyy);
  }
  *clock = September2005(15);
  return printer;
}

}  // namespace

void PrepareStateFile(const std::string& path, int coupons, int items) {
  // The returned printer is dropped at once; only its state file is kept.
  ForSequence(path, coupons, items);
}

std::unique_ptr<velto::emu::Printer> SequencePrinter(int coupons, int items) {
  return ForSequence("", coupons, items);
}

}  // namespace velto::test
