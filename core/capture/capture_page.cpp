// The capture page's rules: the chosen reading, its range fields and the
// way back to the selection panel.
#include "capture/capture_page.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "capture/platform.h"
#include "text/entry_rules.h"

namespace talpex {
namespace {

constexpr const char* kModeButtons[] = {"SN1", "SN2", "SN3", "SN4", "SN5"};
constexpr std::string_view kFirst = "EdSnIni";
constexpr std::string_view kLast = "EdSnFim";

// A range field is empty when it holds nothing but the blanks and separators
// of a mask ("__/__/__" under the date mask).
bool IsBlank(std::string_view text) {
  return std::none_of(text.begin(), text.end(),
                      [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Leaving a range field: counters are zero-filled (mode 2 four digits, mode 4
// six); dates are left as typed.
void ZeroFillRange(Fields& f, std::string_view field) {
  switch (ChosenCaptureMode(f)) {
    case 2:
      FormatWholeNumber(f, field, "0000");
      break;
    case 4:
      FormatWholeNumber(f, field, "000000");
      break;
    default:
      break;
  }
}

}  // namespace

int ChosenCaptureMode(const Fields& f) {
  for (int i = 0; i < 5; ++i) {
    if (f.checked(kModeButtons[i])) return i + 1;
  }
  return 0;
}

std::optional<RangeSetup> RangeSetupOf(int mode, const std::string& today) {
  switch (mode) {
    case 2:
      return RangeSetup{"0000", "9999", "9999;0; ", 4};
    case 3:
    case 5:
      return RangeSetup{today, today, "99/99/99;1;_", 8};
    case 4:
      return RangeSetup{"000001", "999999", "999999;0; ", 6};
    default:
      return std::nullopt;
  }
}

std::string TodayShortDate() {
  const std::tm local = LocalTimeNow();
  char text[40];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_mday, local.tm_mon + 1,
                local.tm_year % 100);
  return text;
}

Composition Compose65(Fields& f, ConsoleState&) {
  f.setVisible(kCapturePanel, false);
  const char flag = f.checked("SnSimplicado") ? 'S' : 'N';
  Composition c;
  c.send = false;
  c.captureMode = ChosenCaptureMode(f);
  c.captureFlag = flag;
  return c;
}

void SN1Click(Fields& f, ConsoleState&) {
  f.setText(kFirst, "");
  f.setText(kLast, "");
}

void EdSnIniEnter(Fields& f, ConsoleState&) {
  const auto setup = RangeSetupOf(ChosenCaptureMode(f), TodayShortDate());
  if (!setup) return;
  // The mask first: a default written under the mask of another mode would
  // be bent to that mask.
  f.setMask(kFirst, setup->mask, setup->maxLength);
  if (IsBlank(f.text(kFirst))) f.setText(kFirst, setup->first);
  if (IsBlank(f.text(kLast))) f.setText(kLast, setup->last);
}

void EdSnIniExit(Fields& f, ConsoleState&) {
  ZeroFillRange(f, kFirst);
}

void EdSnFimExit(Fields& f, ConsoleState&) {
  ZeroFillRange(f, kLast);
}

void BtVoltaClick(Fields& f, ConsoleState&) {
  f.setVisible(kCapturePanel, true);
  f.setText("Memosn", "");
  f.setVisible("Memosn", false);
  f.setVisible("BtVolta", false);
}

void ResetCapturePage(Fields& f, ConsoleState& s) {
  BtVoltaClick(f, s);
  f.setMask(kFirst, "", 0);
}

void TabSheetsExit(Fields& f, ConsoleState&) {
  f.setVisible("BtVolta", false);
}

}  // namespace talpex
