// The printer's error replies: a small table of codes, each with its
// Portuguese message, and the refusal that a command handler raises to
// reject a command before it changes anything.
#pragma once

#include <string>

namespace velto::emu {

enum class ErrorCode {
  kUnknownCommand = 1,
  kBadLength,
  kBadParameter,
  kNotOnThisLine,
  kDocumentOpen,
  kNoCoupon,
  kZDoneToday,
  kZPending,
  kNoSuchItem,
  kItemCancelled,
  kBadValue,
  kItemTotalMismatch,
  kUnknownTax,
  kUnknownPayment,
  kWrongSequence,
  kNotPaid,
  kDiscountTooLarge,
  kNothingToCancel,
  kUnknownLegend,
  kBadDateTime,
  kDateMismatch,
  kClockBackwards,
  kTableFull,
  kDayHasMovement,
  kNoTextDocument,
  kNoDataInRange,
  kAlreadyApplied,
  kNoAdjustment,
  kNoLinkedPayment,
  kBadBarCode,
  kNoLooseSheet,
  kAuthLimit,
  kNoChequeLayout,
  kDstUnchanged,
  kOverflow,
  kStorage,
  kNoItems,
};

// A command the printer does not carry out; thrown by the handlers and
// turned into the error reply by the command loop.
struct Refusal {
  ErrorCode code;
};

[[noreturn]] void Refuse(ErrorCode code);

// The reply text of an error: ".-", the code in four digits, a space, the
// message (Windows-1252) and "}".
std::string ErrorReply(ErrorCode code);

// The message alone, in UTF-8 (for tests and logs).
const char* ErrorMessage(ErrorCode code);

}  // namespace velto::emu
