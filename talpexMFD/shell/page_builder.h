// Builds a command page's controls from its field table.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "page/page_model.h"

class QWidget;

namespace talpex::shell {

class ControlRegistry;

// Creates the controls of `fields` inside a new widget, names each after its
// field and registers it. Names already registered are appended to
// `clashes` (the control is built but not registered).
QWidget* BuildPage(std::span<const FieldSpec> fields, ControlRegistry& controls,
                   std::vector<std::string>& clashes);

}  // namespace talpex::shell
