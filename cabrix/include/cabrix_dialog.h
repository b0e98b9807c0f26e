/* The serial library's dialog layer, for hosts that show dialogs their own
 * way and for tests: every error dialog of the library goes to the handler
 * instead of the default message box (or standard error without a display).
 * The handler gets the caption and the message (Windows-1252) and returns
 * what the dialog's buttons would: 1 for OK or Enter, 0 for Escape or the
 * close box. A null handler restores the default. */
#ifndef CABRIX_DIALOG_H
#define CABRIX_DIALOG_H

#include "cabrix.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*CabrixDialogHandler)(const char* caption, const char* text);

CABRIX_API void CABRIX_CALL CabrixSetDialogHandler(CabrixDialogHandler handler);

#ifdef __cplusplus
}
#endif

#endif /* CABRIX_DIALOG_H */
