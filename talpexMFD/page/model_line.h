// The model-line rule: which controls each printer line accepts (the window
// enables them by it; a command line refuses the others).
#pragma once

#include <span>

#include "page/page_model.h"

namespace talpex {

enum class LineCondition { QX, NotQX, Kova, Pirel };

struct ModelLineRow {
  const char* control;
  LineCondition enabledWhen;
  bool enabledAtStart;  // the state the window is built with
};

std::span<const ModelLineRow> ModelLineTable();

bool Holds(LineCondition condition, PrinterLine line, bool qx);

}  // namespace talpex
