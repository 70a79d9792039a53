// The ping task ("PINGTASK", mailbox M_PING): builds the ping pool, serves its mailbox (setting
// changes, start of the run, shutdown) and runs one ping cycle per free descriptor, chosen by
// the selected transducer. Its neighbours in other areas are
// reached through the sonar's table (sonar/sonar_seams.h).
#pragma once

#include "core/net/gmsg.h"
#include "core/net/u_gmsg.h"
#include "core/service/l_mbox.h"
#include "base/types.h"
#include "base/layer_id.h"
#include "sonar/frontend/h_coproc.h"
#include "sonar/ping/ping_descriptor.h"

// The simulated return of one descriptor (the sonar simulator); the ping's length in ms.
float S_SYNTHSIM_fSynthesizeReturn(PING_DESCRIPTOR* pReturn);
BOOLEAN T_N_HISTORY_bIsSweepingView(LAYER_ID eView);
BOOLEAN T_N_HISTORY_bGetNon360SIOrQuadViewLastVisited(void);
// The lower limit of the displayed depth range, metres.
float T_N_HISTORY_fGetLowerRangeForDisplay(void);
// Whether a playback mode scrolls the history in reverse (the current direction for modes
// without one).
BOOLEAN T_N_HISTORY_bReverseScrollForMode(U32 u32Mode, BOOLEAN bCurrentReverse);
BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN bOpen, const char* pName);
void T_MMC_vCleanupDatabaseAfterPlayback(void);


void T_N_PING_vMain(void);

// The task's parts, for tests that drive them without the task's thread.
// Start-up steps 2-6: items, pool, "ISEN".
void T_N_PING_vStart(void);
// One message of the mailbox (finished with H_MEMORY_vDumpMail).
void T_N_PING_vHandleMessage(void* pMessage);
// One ping step (a descriptor became free). FALSE when the task stopped.
void T_N_PING_vPingStep(void);
// What the task does with the result of its wait: the mailbox, a ping step, or the fatal path
// for anything else.
void T_N_PING_vServeWait(SEMA got);
// Loop step 1: registers the task on the network once the Ethernet address is ready.
void T_N_PING_vRegisterNetworkOnce(void);
// Decides whether this pass simulates the front end.
void T_N_PING_vDecideSimulation(void);
BOOLEAN T_N_PING_bStopped(void);
// Forgets all state of the task and its cycles (tests).
void T_N_PING_vResetForTest(void);
