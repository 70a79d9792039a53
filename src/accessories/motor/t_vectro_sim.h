// The simulated trolling motor: in the simulation run states the link task hands every message
// it would send to the motor to T_VECTRO_vSimulateGmsg, which plays the motor's part on the same
// thread (status changes, the processing of its own announcements), and the link task's
// one-second tick moves the simulated navigation along as the simulated boat moves and finishes
// stowing and deploying (t_vectro_simtick).
#pragma once

#include "accessories/motor/vectro_msgs.h"
#include "base/types.h"
#include "board/navmath/nav_records.h"

// The simulator's own state (the link's flags are in VECTRO_LINK).
struct VECTRO_SIM {
  ROVELO* pSimRovelo;  // copy of the followed track or contour (a pool block), or null
  U32 u32SimIcount;
  float afSimSegmentDist[NAV_MAX_ROVELO_POINTS];  // [i - 1]: metres from point i - 1 to point i
  float fSimDistTraveled, fSimInterceptDist, fSimDistRemaining;  // metres
  BOOLEAN bSimUpdateNav, bSimReversed, bSimFirstArrival, bSimRestoreCruise;
  U8 u8PrevThrust;
  U32 u32SimStowDeploy;
  U8 u8SimPrevTrim;
  U32 ePrevSteer, ePrevTrimCmd;  // 0: none
  U32 u32HSBon;                  // 0, or 1 + the thrust before the high-speed bypass
  POINT tRoveloPreviousPt;
  // The last status changes the simulated motor reported (status << 16 | parameter), oldest
  // first: what a motor would have said on the wire, kept for the diagnostics and tests.
  U32 au32Reported[16];
  U32 u32Reported;
};
VECTRO_SIM& T_VECTRO_Sim(void);

// Reports a status change as the simulated motor (T_VECTRO_vStatusChange, remembered).
void T_VECTRO_vSimReport(VECTRO_STATUS_CHANGE eStatus, U16 u16Param);

// The motor's part: every message the unit would send while the motor is simulated.
void T_VECTRO_vSimulateGmsg(U32 eMsgID, void* pMsg);
// The simulated motor's state belongs to the link task: a message another task sends (a menu,
// message-box or remote action) is copied into a pool block and posted to the link task as a
// CMD_ID_VECTRO request of command VECTRO_CMD_SIMULATE, which the task plays in its turn. TRUE
// when the message went so (or was lost for want of a block, logged); FALSE when the caller is
// the link task's thread itself, or no thread runs the task's loop (a program that drives the
// task's handlers itself): the caller then plays the message at once.
constexpr VECTRO_CMD VECTRO_CMD_SIMULATE = 0x10000;  // the unit's own code, beyond the motor's commands
BOOLEAN T_VECTRO_bPostToSimulator(U32 eMsgID, const void* pMsg);
// On the link task: plays a request posted so (the block stays the caller's to free).
void T_VECTRO_vPlayPosted(const void* pRequest);
// The calling thread runs the link task's loop from now (TRUE, at the loop's start), or no
// thread does any more (FALSE, at its end).
void T_VECTRO_vSimulatorTaskRuns(BOOLEAN bRuns);
// A simulated position hold at the boat.
void T_VECTRO_vStartSimKeepfix(void);
// Resumes after a hold.
void T_VECTRO_vResumeSimNav(void);
// Reports the end of the mode in force; TRUE when something was ended. With bAllowREC a
// recording goes on.
BOOLEAN T_VECTRO_bCancelActiveMode(BOOLEAN bAllowREC);
// The track or contour the announcement just gave (the simulator keeps its own copy).
void T_VECTRO_vSimKeepRovelo(const ROVELO* pRovelo);
// Switches the simulated motor on (a "CCST" of 4 or 6 with no motor linked).
void T_VECTRO_vStartSimulator(void);
void T_VECTRO_vFreeSimulatedRovelo(void);
// The simulated motor's part of the one-second tick: the navigation step and stow/deploy.
void T_VECTRO_vSimTick(void);
// The arrival action by "SINC".
void T_VECTRO_vSimArrivalAction(void);
// Back to the state before the start (tests, the link's reset).
void T_VECTRO_vSimReset(void);
