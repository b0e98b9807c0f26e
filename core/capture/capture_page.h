// The capture page "SNSN": its composer and the rules of its controls.
#pragma once

#include <optional>
#include <string>

#include "page/page_model.h"

namespace talpex {

// The mode of the chosen reading, SN1 to SN5 giving 1 to 5; 0 when none is
// chosen.
int ChosenCaptureMode(const Fields& f);

// What entering a range field prepares in a mode: the defaults given to the
// empty range fields, and EdSnIni's mask and typing limit.
struct RangeSetup {
  std::string first;
  std::string last;
  const char* mask;
  int maxLength;
};

// The set-up of a mode, 2 to 5; none for mode 1 (nothing happens) or a mode
// outside 1 to 5. today is the date as "dd/mm/yy" (modes 3 and 5).
std::optional<RangeSetup> RangeSetupOf(int mode, const std::string& today);

// Today's local date as "dd/mm/yy".
std::string TodayShortDate();

// The composer of command 65: hides the selection panel and hands the chosen
// reading to the capture ("S" or "N" for the simplified fiscal-memory
// readings); it always ends the send cycle early.
Composition Compose65(Fields& f, ConsoleState& s);

// Any reading chosen: both range fields emptied.
void SN1Click(Fields& f, ConsoleState& s);
// Either range field entered: the mode's defaults and EdSnIni's mask.
void EdSnIniEnter(Fields& f, ConsoleState& s);
// Leaving a range field zero-fills it in the counter modes (2 and 4).
void EdSnIniExit(Fields& f, ConsoleState& s);
void EdSnFimExit(Fields& f, ConsoleState& s);
// "Selecionar outro tipo de Leitura": back to the selection panel, the
// capture view emptied and hidden. Every page change does the same.
void BtVoltaClick(Fields& f, ConsoleState& s);
// Every page change: as BtVoltaClick, and the first range field's mask
// dropped (the on-line readings of ESC.15 and ESC.16 write their own range
// into it as it stands). Nothing when the capture page was not built: the
// window tells by its selection panel, kCapturePanel.
inline constexpr const char* kCapturePanel = "Panelsn";
void ResetCapturePage(Fields& f, ConsoleState& s);
// The focus has left the capture page: BtVolta hidden.
void TabSheetsExit(Fields& f, ConsoleState& s);

}  // namespace talpex
