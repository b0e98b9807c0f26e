// The dialog the system shows when no handler has taken the dialogs over:
// one file per system defines it.
#pragma once

#include <string_view>

#include "velto/dialog.h"

namespace velto {

// Caption, text and heading in Windows-1252; what the dialog's buttons give.
int SystemDialog(std::string_view caption, std::string_view text, std::string_view heading,
                 DialogIcon icon);

}  // namespace velto
