// The toolkit's one dialog layer: a modal message box with an OK button.
//
// With a display, a real message box (OK or Return gives 1, Escape or the
// close box gives 0). Without one, the caption and text go to standard error
// and the result is 0. A host or a test can route every dialog elsewhere with
// SetDialogHandler.
#pragma once

#include <string_view>

namespace velto {

// Receives caption and text (both Windows-1252, as the toolkit's texts are)
// and returns what the dialog's buttons would return.
using DialogHandler = int (*)(const char* caption, const char* text);

// The icon of the default dialog.
enum class DialogIcon { Information, Error };

// Shows the dialog through the handler in force. The heading, when given,
// stands above the text in the default dialog; handlers get caption and text.
int ShowDialog(std::string_view caption, std::string_view text, std::string_view heading = {},
               DialogIcon icon = DialogIcon::Information);

// Replaces the dialog layer; null restores the default one.
void SetDialogHandler(DialogHandler handler);

}  // namespace velto
