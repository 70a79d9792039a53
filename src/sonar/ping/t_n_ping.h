// The ping task ("PINGTASK", mailbox M_PING): builds the ping pool, serves its mailbox (setting
// changes, start of the run, shutdown) and runs one ping cycle per free descriptor, chosen by
// the selected transducer. Its neighbours are reached through T_N_PING_SEAMS.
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
BOOLEAN T_ETHERNET_bIsAddressReady(void);
// The transducer row a sonar server advertises for a source kind.
U32 T_SLP_CLIENT_u32GetTransducerFromServerIP(U32 u32Address, U32 u32Port, U32 u32SourceKind);
BOOLEAN T_MMC_bOpenPlaybackFile(BOOLEAN bOpen, const char* pName);
void T_MMC_vCleanupDatabaseAfterPlayback(void);

struct T_N_PING_SEAMS {
  U32 (*u32Millis)(void);     // free-running millisecond clock
  void (*vSleepMs)(U32 ms);   // every sleep of the task and its cycles
  decltype(&::H_COPROC_s32Transfer) H_COPROC_s32Transfer;
  decltype(&::H_COPROC_vReadAdcInputs) H_COPROC_vReadAdcInputs;
  decltype(&::S_SYNTHSIM_fSynthesizeReturn) S_SYNTHSIM_fSynthesizeReturn;
  BOOLEAN (*T_STARTUP_bIsSonarTransducerDetected)(void);
  decltype(&::T_N_HISTORY_bIsSweepingView) T_N_HISTORY_bIsSweepingView;
  decltype(&::T_N_HISTORY_bGetNon360SIOrQuadViewLastVisited) T_N_HISTORY_bGetNon360SIOrQuadViewLastVisited;
  decltype(&::T_N_HISTORY_fGetLowerRangeForDisplay) T_N_HISTORY_fGetLowerRangeForDisplay;
  decltype(&::T_N_HISTORY_bReverseScrollForMode) T_N_HISTORY_bReverseScrollForMode;
  decltype(&::T_ETHERNET_bIsAddressReady) T_ETHERNET_bIsAddressReady;
  decltype(&::T_SLP_CLIENT_u32GetTransducerFromServerIP) T_SLP_CLIENT_u32GetTransducerFromServerIP;
  decltype(&::T_MMC_bOpenPlaybackFile) T_MMC_bOpenPlaybackFile;
  decltype(&::T_MMC_vCleanupDatabaseAfterPlayback) T_MMC_vCleanupDatabaseAfterPlayback;
  // The network message layer's registration of the task's mailbox.
  BOOLEAN (*U_GMSG_bRegisterMailbox)(MBOX, RESOURCE, SEMA, GMSG_MAP_INFO*, U16);
  // The raw send of a ping to the stream sender (the sender owns the buffer on success).
  BOOLEAN (*U_GMSG_bSendMsgNoReplyAlt)(MBOX, const GMSG_ADDRESS*, GMSG_ID_TYPE, const G_DATA_TYPE*, void*, U64,
                                       const GMSG_ALT_TRANSPORT*);
  // Network messages to peers: requests, depth wishes (NoWait) and settings and transducer
  // reports to clients (NoWaitAsync); closing a peer's connection; alarm peers.
  decltype(&::U_GMSG_bSendMsgNoWait) U_GMSG_bSendMsgNoWait;
  decltype(&::U_GMSG_bSendMsgNoWaitAsync) U_GMSG_bSendMsgNoWaitAsync;
  decltype(&::U_GMSG_bDisconnect) U_GMSG_bDisconnect;
  BOOLEAN (*U_ALARM_bAddPeer)(GMSG_ADDRESS*);
  BOOLEAN (*U_ALARM_bRemovePeer)(GMSG_ADDRESS*);
};

// Replaces the neighbour calls (null: the product's); a null entry keeps the product's call.
void T_N_PING_vSetSeams(const T_N_PING_SEAMS* pSeams);
const T_N_PING_SEAMS* T_N_PING_pSeams(void);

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
