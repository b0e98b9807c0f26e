/* Telling the reply to a command from frames of an earlier exchange, for
 * hosts that exchange a command for the printer's reply. A printer
 * acknowledges a command before it answers it, so a frame that arrived
 * before the acknowledgement cannot be the reply: a block the printer sent
 * again because an earlier host never acknowledged it, or the tail of a
 * reading another host left open.
 *
 * CabrixDropEarlierFrames, called after an ECFWriteSerial that returned 0,
 * drops every frame received before the printer acknowledged that write and
 * returns how many (each is logged); the frames received after it stay for
 * ECFReadSerial. Returns 0 when the last write was not acknowledged or
 * nothing came before it, CABRIX_BUSY when another call holds the link.
 * May be called from any thread (not from a signal handler). */
#ifndef CABRIX_FRAME_ORDER_H
#define CABRIX_FRAME_ORDER_H

#include "cabrix.h"

#ifdef __cplusplus
extern "C" {
#endif

CABRIX_API int32_t CABRIX_CALL CabrixDropEarlierFrames(void);

#ifdef __cplusplus
}
#endif

#endif /* CABRIX_FRAME_ORDER_H */
