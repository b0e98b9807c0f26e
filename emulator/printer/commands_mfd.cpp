// Detail-tape memory and QX-line commands: 53 to 64.
#include <array>

#include "printer/commands.h"
#include "printer/errors.h"
#include "printer/text_format.h"

namespace velto::emu {
namespace {

Reply Esc53(Ecf& ecf, FieldReader& p) {
  p.End();
  ecf.OpenLinkedReversal();
  return Reply::Plain(Digits(ecf.state().docCoo, 6));
}

// ESC.54: "|" and a digit, six times: the exempt totalizers enabled in the
// groups F, I, N, FS, IS and NS.
Reply Esc54(Ecf& ecf, FieldReader& p) {
  std::array<std::int64_t, 6> digits{};
  for (auto& d : digits) {
    p.OneOf("|");
    d = p.OneOf("123") - '0';
  }
  p.End();
  ecf.RequireNoDocument();
  State& s = ecf.state();
  s.exemptF = digits[0];
  s.exemptI = digits[1];
  s.exemptN = digits[2];
  s.exemptFS = digits[3];
  s.exemptIS = digits[4];
  s.exemptNS = digits[5];
  return Reply::Plain();
}

// The "#" that sends a reproduction over the link, or nothing.
bool CaptureMark(FieldReader& p) {
  bool capture = false;
  if (!p.AtEnd()) capture = p.OneOf("#") == '#';
  p.End();
  return capture;
}

Reply Reproduction(Ecf& ecf, bool byDate, std::int64_t first, std::int64_t last, bool capture) {
  if (first > last) Refuse(ErrorCode::kBadParameter);
  if (capture) return Reply::Blocks(LineBlocks(ecf.MfdReproductionLines(byDate, first, last)));
  ecf.MfdReproduction(byDate, first, last, false);
  return Reply::Plain(Digits(ecf.state().coo, 6));
}

// ESC.55: first and last COO, six each, then "#" for a capture.
Reply Esc55(Ecf& ecf, FieldReader& p) {
  std::int64_t first = p.SpacedDigits(6, 0);
  std::int64_t last = p.SpacedDigits(6, 999999);
  return Reproduction(ecf, false, first, last, CaptureMark(p));
}

// ESC.56: first and last day, ddmmyy each, then "#" for a capture.
Reply Esc56(Ecf& ecf, FieldReader& p) {
  std::int64_t first = DayKey(ReadDate(p));
  std::int64_t last = DayKey(ReadDate(p));
  return Reproduction(ecf, true, first, last, CaptureMark(p));
}

// ESC.57: the application's identification in 120, or nothing to forget it.
Reply Esc57(Ecf& ecf, FieldReader& p) {
  std::string id;
  if (!p.AtEnd()) id = Trim(p.Text(120));
  p.End();
  ecf.state().application = id;
  return Reply::Plain();
}

// ESC.58: the operator in 20.
Reply Esc58(Ecf& ecf, FieldReader& p) {
  std::string name = Trim(p.Text(20));
  p.End();
  ecf.state().operatorName = name;
  return Reply::Plain();
}

// ESC.59: the first and last CRZ (up to five digits) or day (ddmmyy), each
// in a slot of 10; the reduction data follows in blocks.
Reply Esc59(Ecf& ecf, FieldReader& p) {
  std::string first = Trim(p.Text(10));
  std::string last = Trim(p.Text(10));
  p.End();
  if (first.empty() || last.empty() || !AllDigits(first) || !AllDigits(last)) {
    Refuse(ErrorCode::kBadParameter);
  }
  bool byDate = first.size() == 6 && last.size() == 6;
  if (!byDate && (first.size() > 5 || last.size() > 5)) Refuse(ErrorCode::kBadParameter);
  std::int64_t a = 0;
  std::int64_t b = 0;
  if (byDate) {
    std::string both = first + last;
    FieldReader dates(both);
    a = DayKey(ReadDate(dates));
    b = DayKey(ReadDate(dates));
  } else {
    a = std::stoll(first);
    b = std::stoll(last);
  }
  if (a > b) Refuse(ErrorCode::kBadParameter);
  std::string record = ecf.ReductionData(byDate, a, b);
  std::vector<std::string> blocks;
  for (std::size_t i = 0; i < record.size(); i += kBlockData) {
    blocks.push_back(record.substr(i, kBlockData));
  }
  return Reply::Blocks(blocks);
}

// ESC.60 (QX line): a surcharge on an item, laid out as ESC.02.
Reply Esc60(Ecf& ecf, FieldReader& p) {
  if (!ecf.Qx()) Refuse(ErrorCode::kNotOnThisLine);
  ecf.AdjustItem(ReadItemAdjustment(ecf, p), true);
  return Reply::Plain();
}

// ESC.61: symbology letter, alignment digit, height (2 digits or more),
// magnitude 1, HRI digit, HRI font letter, left margin 3, data.
Reply Esc61(Ecf& ecf, FieldReader& p) {
  BarCodeRequest r;
  r.symbology = p.OneOf("ABCDEFGH");
  r.alignment = p.OneOf("012") - '0';
  r.height = static_cast<int>(p.Digits(2));
  r.magnitude = static_cast<int>(p.Digits(1));
  r.hri = p.OneOf("0123") - '0';
  r.font = p.OneOf("AB");
  r.margin = static_cast<int>(p.Digits(3));
  r.data = p.Rest();
  ecf.PrintBarCode(r);
  return Reply::Plain();
}

// ESC.62: the cutter option, "0" to "3".
Reply Esc62(Ecf& ecf, FieldReader& p) {
  std::int64_t option = p.OneOf("0123") - '0';
  p.End();
  ecf.state().cutter = option;
  return Reply::Plain();
}

// ESC.63: which subtotal adjustment to cancel: "0" the last, "1" the
// surcharge, "2" the discount, "3" both.
Reply Esc63(Ecf& ecf, FieldReader& p) {
  int option = p.OneOf("0123") - '0';
  p.End();
  ecf.CancelSubtotalAdjustment(option);
  return Reply::Plain();
}

// ESC.64: item 3 ("000" the last) and the option of ESC.63.
Reply Esc64(Ecf& ecf, FieldReader& p) {
  std::int64_t item = p.Digits(3);
  int option = p.OneOf("0123") - '0';
  p.End();
  ecf.CancelItemAdjustment(item > 0 ? std::optional<std::int64_t>(item) : std::nullopt, option);
  return Reply::Plain();
}

constexpr std::array kCommands{
    CommandEntry{53, Esc53}, CommandEntry{54, Esc54}, CommandEntry{55, Esc55},
    CommandEntry{56, Esc56}, CommandEntry{57, Esc57}, CommandEntry{58, Esc58},
    CommandEntry{59, Esc59}, CommandEntry{60, Esc60}, CommandEntry{61, Esc61},
    CommandEntry{62, Esc62}, CommandEntry{63, Esc63}, CommandEntry{64, Esc64},
};

}  // namespace

std::span<const CommandEntry> MfdCommands() {
  return kCommands;
}

}  // namespace velto::emu
