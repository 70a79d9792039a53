// The live-charting task: switches recording on and off, takes one sounding a second while
// recording, checks the save location's storage, drives the controller every 100 ms, applies
// the live-charting settings, shows the live-charting messages (layer 335) and, in the
// simulator and point-of-sale states, moves a simulated boat along the built-in track.
//
// Threads: the task's own thread runs everything below except the message-box answers (the
// message-box task's thread) and the navigation task's calls of vAddMessage and
// vSetSMXSimulationPosition; the words shared with other threads are atomics.
#pragma once

#include "base/types.h"
#include "gfx/view/u_view.h"

enum SMX_MESSAGES : U32 {
  NO_MESSAGE = 0,
  SMX_CARD_LOCKED = 1,
  SMX_CARD_REMOVED = 2,
  SMX_OVERWRITE_CONFIRM = 3,
  SMX_INTERNAL_LIMIT_REACHED = 4,
  SMX_SAVE_LOCATION_CHANGE = 5,
};

enum SMX_SAVE_LOCATION : U32 { SD_CARD1 = 0, SD_CARD2 = 1, INTERNAL = 2 };

void T_SOUNDMESH_LIVE_vMain(void);
void T_SOUNDMESH_LIVE_vAddMessage(U32 u32Message);
void T_SOUNDMESH_LIVE_vSetSMXSimulationPosition(double dLat, double dLon);
void T_SOUNDMESH_LIVE_vSetSMXSimulationMode(BOOLEAN bSimulation);
void T_SOUNDMESH_LIVE_vDrawMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_SOUNDMESH_LIVE_vPause(void);
void T_SOUNDMESH_LIVE_vDeleteFull(void);
void T_SOUNDMESH_LIVE_vDeleteCancel(void);
void T_SOUNDMESH_LIVE_vSaveNewLocation(void);

// The task's steps, for the task loop and the tests: the start (mailbox, timers, defaults,
// subscriptions), one received message, the 100 ms tick, the 1 s simulation step and the
// removal of the shown message.
void T_SOUNDMESH_LIVE_vStart(void);
void T_SOUNDMESH_LIVE_vHandleMessage(void* pMessage);
void T_SOUNDMESH_LIVE_vHandleTimer(void);
void T_SOUNDMESH_LIVE_vHandleSimDataTimer(void);
void T_SOUNDMESH_LIVE_vRemoveMessage(void);

// What the task shows and holds (tests and the host verb).
SMX_MESSAGES T_SOUNDMESH_LIVE_eMessage(void);
U32 T_SOUNDMESH_LIVE_u32SaveLocation(void);
BOOLEAN T_SOUNDMESH_LIVE_bMessageTimerRunning(void);
void T_SOUNDMESH_LIVE_vGetCurrentSim(double* pdLat, double* pdLong, float* pfDpt);
// Back to the state before the start (tests): timers released, words cleared.
void T_SOUNDMESH_LIVE_vReset(void);
