/* Giving up a write under way, for hosts that let the operator stop a
 * command: ECFWriteSerial, waiting for the printer's acknowledgement on
 * another thread, returns CABRIX_NOT_ACKNOWLEDGED at once (within the
 * worker's next look at the line) instead of after its attempts; its frame
 * is not sent again (one not yet sent still goes out once). A write that
 * begins later is not affected; with no write under way nothing happens.
 * May be called from any thread (not from a signal handler). */
#ifndef CABRIX_CANCEL_H
#define CABRIX_CANCEL_H

#include "cabrix.h"

#ifdef __cplusplus
extern "C" {
#endif

CABRIX_API void CABRIX_CALL CabrixCancelWrite(void);

#ifdef __cplusplus
}
#endif

#endif /* CABRIX_CANCEL_H */
