// The dialog layer on Windows: by default a message box without owner, with
// the icon asked for. A module (a library with a dialog of its own) can make its
// dialogs come from a dialog template of its resources instead.
#pragma once

namespace velto {

// From now on the default dialog of this module is the template `name` of
// the module `instance` (its HINSTANCE): the text goes into the static
// control `textControl`, the small icon is the icon resource `iconId`, the
// dialog is centred on the screen, OK (or Enter) gives 1 and Escape or the
// close box give 0. The caption and the heading are the template's own.
void UseDialogTemplate(void* instance, const char* name, int iconId, int textControl);

}  // namespace velto
