// The tone task ("TONETASK", mailbox M_TONE, item "TTON"): owns the buzzer and plays every
// sound of the unit as timed pulses: standard tones (test, start-up, key clicks, fish alarms,
// alerts) and the patterns other tasks hand over, at the user's pitch ("STON") and in the
// user's tone mode ("STMD"). The tone types every task shares are in board/devices/tone_types.h.
#pragma once

#include "core/service/l_mbox.h"
#include "core/service/l_sema.h"
#include "base/types.h"
#include "board/devices/tone_types.h"

void T_TONE_vMain(void);
void T_SOUND_vMain(void);
// The playing time in ms of a standard tone (1-9) or of the burst; 0 without either.
U32 T_TONE_u32CalculateToneLength(TONE_SEQUENCE tone_sequence, const TONE_BURST* ptone_burst);
// The standard burst of a tone id 1-9, null otherwise.
const TONE_BURST* T_TONE_pStandardBurst(U32 u32ToneId);

// The task's steps, run by its entry and by tests: the start (steps 1-7), one mailbox message
// (freed here), one semaphore of the wait list.
void T_TONE_vStart(void);
void T_TONE_vHandleMessage(void* pMessage);
void T_TONE_vHandleSemaphore(SEMA sema);
// Whether a sequence plays now (tests).
BOOLEAN T_TONE_bPlaying(void);
// Back to the start state (tests): silent, timer released, settings copies at their defaults.
void T_TONE_vReset(void);
