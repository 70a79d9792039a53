// What the sonar history offers recording playback: the scroll direction of a playback mode,
// a change of direction or end fill, emptying the whole history before playback, and the
// time stamp of each beam store's newest column, so that the reader can seek to it when the
// direction changes. These run on the caller's thread (the process task or the playback task).
#pragma once

#include "base/types.h"

// TRUE for end fill and the reverse modes, FALSE for stop and the forward modes, the given
// direction for every other mode.
BOOLEAN T_N_HISTORY_bReverseScrollForMode(U32 u32PlaybackMode, BOOLEAN bReverseScroll);
void T_N_HISTORY_vSetReverseScroll(BOOLEAN bReverseScroll, BOOLEAN bEndFill);
void T_N_HISTORY_vPrepareForPlayback(void);
// Five time stamps, one per beam store: the column written last in the given direction.
void T_N_HISTORY_vLookupColumnPingTimeStamps(BOOLEAN bReverseScroll, S32* ps32TimeStamps);

// The stored direction and end-fill flags, and back to forward without end fill (tests).
BOOLEAN T_N_HISTORY_bPlaybackReverse(void);
BOOLEAN T_N_HISTORY_bPlaybackEndFill(void);
BOOLEAN T_N_HISTORY_bWaitForEndFillDone(void);
void T_N_HISTORY_vSetWaitForEndFillDone(BOOLEAN bWait);
void T_N_HISTORY_vResetPlaybackSupport(void);
