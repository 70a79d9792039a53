// The navigation task ("NAVTASK", task 16, mailbox M_NAV, item "TNAV"): the loop and its
// dispatch, the run system, the factory reset, the long Go To (man overboard) and the flash wipe;
// the task's shared state and its neighbour seams.
#pragma once

#include <atomic>

#include "board/navmath/u_nav_track.h"
#include "core/gen/service_tables.h"
#include "core/service/l_mbox.h"
#include "core/service/l_timer.h"
#include "base/types.h"
#include "gfx/view/u_view.h"
#include "board/navmath/nav_records.h"
#include "core/net/gmsg.h"
#include "ui/keys/u_keyboard.h"
#include "ui/menu/u_menu.h"

void T_NAV_vMain(void);

// The task's steps, run by its entry, by navsim and by tests.
void T_NAV_vInit(void);                     // settings, subscriptions, timers (t_nav_settings)
void T_NAV_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);
void T_NAV_vBeforeWait(void);               // the network mailbox once the address is ready
void T_NAV_vHandleSemaphore(SEMA sema);     // one wake-up
void T_NAV_vHandleMessage(void* pMessage);  // one mailbox message (disposed of here)
void T_NAV_vDrainMailbox(void);             // every message of mailbox 16
void T_NAV_vHandleUpdateTimer(void);        // the once-a-second tick (t_nav_tick)
void T_NAV_vHandleGPSDetected(void);        // menus, readouts, keys and the tick timer (t_nav_gps)
BOOLEAN T_NAV_bGPSDetected(void);
// Back to the state of a fresh process (tests, navsim): statics, flags, simulator, alarms.
void T_NAV_vResetState(void);

// Current track.
TRACK* T_NAV_pGetCurrentTrackPtr(void);
// Whether contour following is under way (the current track then ends at its last point).
BOOLEAN T_NAV_bIsFTCNavOn(void);
void T_NAV_vStartTrack(void);
void T_NAV_vStopTrack(void);
void T_NAV_vClearCurrentTrack(void);
void T_NAV_vSaveCurrentTrack(void);
void T_NAV_vCurrentTrackAppearance(void);
void T_NAV_vTrackDefaults(void);
BOOLEAN T_NAV_bTrackEnabled(void);

// Measures.
float T_NAV_fDistanceBetweenPoints(POINT* pA, POINT* pB);
void T_NAV_vUpdateCursorDistAndBearing(POINT* pBoat, POINT* pCursor);
U32 T_NAV_vGetTargetBearing(U32 n);
void T_NAV_vResetXTE(void);

// The current route (entry 0 the origin) and the man-overboard point.
ROUTE* T_NAV_pCurrentRoute(void);
extern U16 s_u16MOBWaypoint;
extern POINT s_ptOWT;
extern U32 s_u32TimeOWT;
extern U32 s_u32NavStartTime;
extern std::atomic<S32> s_CurrentFTCType;  // written under RES_NAV_DATA (T_NAV_FTC_vSetCurrentType)
extern S32 s_nOffsetRoveloTimeout;
extern U32 s_u32ZoomKeyDownTime;

// Simulator (t_nav_sim).
void T_NAV_vInitSimulation(void);
void T_NAV_vSetBoatSimulationStartPosition(void);
void T_NAV_vResetInteractiveNavSim(void);
void T_NAV_SIM_vStep(S32 nBoatX, S32 nBoatY);  // step 5 of the tick
void T_NAV_SIM_vReset(void);
U32 T_NAV_SIM_u32Corner(void);
POINT T_NAV_SIM_ptStart(void);
float T_NAV_SIM_fRudder(void);
// The simulator's steering from a heading error (degrees), a speed and a turn gain.
float T_NAV_SIM_fRudderFor(double dError, float fSpeed, float fTurnGain);
double T_NAV_SIM_dWrapError(double dError);

// Tick state the tests look at.
S32 T_NAV_TICK_nTrackTickCounter(void);
BOOLEAN T_NAV_TICK_bMemoryWarningDisplayed(void);
void T_NAV_TICK_vReset(void);
// The distance travelled starts afresh at the next tick (a navigation started).
void T_NAV_TICK_vRestartDistance(void);

// The free-running clock in milliseconds (the service clock, which tests and navsim set).
U32 T_NAV_u32Millis(void);

// The task's network mailbox port (service class 0x1A).
constexpr U16 NAV_NETWORK_PORT = 50816;

// An item id from the first four characters of a text.
inline FOURCHARID T_NAV_fcid(const char* pc) {
  return static_cast<FOURCHARID>(static_cast<U8>(pc[0])) | static_cast<FOURCHARID>(static_cast<U8>(pc[1])) << 8 |
         static_cast<FOURCHARID>(static_cast<U8>(pc[2])) << 16 | static_cast<FOURCHARID>(static_cast<U8>(pc[3])) << 24;
}
