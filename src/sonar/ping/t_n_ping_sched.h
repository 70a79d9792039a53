// Small decisions of the ping task before every ping: whether the run state lets the unit
// ping, how deep to ping and how long to listen, the receive bandwidth of each beam, and the
// switches other tasks use to stop, pause or steer pinging.
#pragma once

#include <atomic>

#include "core/store/h_database.h"
#include "base/types.h"
#include "sonar/ping/ping_descriptor.h"
#include "sonar/record/playback_mode.h"


BOOLEAN bShouldSystemPing(void);
float fLocalFindDepthToPing(float* pfDepthToListen);
U8 u8FetchBandwidth(BEAM beam);
U8 u8FetchDIBandwidth(BEAM beam, U32 u32Frequency);
void T_N_PING_vSetPingBitMask(U32 u32Element2D, U32 u32ElementDI, U32 u32ElementSI, U32 u32Element360);
void T_N_PING_vPausePing(BOOLEAN bPause);
void T_N_PING_vSonarStandbyMode(BOOLEAN bOn);
U32 T_N_PING_u32GetSourcesSelectedByLocal(void);
U32 T_N_PING_u32GetSourcesToPingOnLocalTx(void);
BOOLEAN T_N_PING_bAutoDepthRange(float fLowerDepthSetting, UNIT_TYPE DepthUnits);
BOOLEAN T_N_PING_bMSSSI(void);

// Samples of a range of d metres at the current speed of sound: (truncate(d x 2,000,000 / c)
// + 13) / 26, computed in double; a d that is not finite or not above 0 gives 0, and the count
// never exceeds the 71,000 samples of a ping (settings and peers fill d with any bit pattern).
U32 T_N_PING_u32SamplesForRange(float fMetres);
// The speed of sound in water in m/s: set by the history task from the water-type setting, read
// by the ping, process and history tasks.
extern std::atomic<U32> g_u32SpeedOfSoundInWater;

// The search state of fLocalFindDepthToPing back to its start (tests); the factor index.
void T_N_PING_vResetDepthSearch(void);
void T_N_PING_vSetFactorIndex(U32 u32Index);
