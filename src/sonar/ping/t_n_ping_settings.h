// The ping task's settings: the items it creates at start (and at a factory reset), and its
// reactions to changes of the items it watches.
#pragma once

#include "core/store/h_database.h"
#include "unit/startup/t_startup.h"
#include "base/types.h"
#include "core/service/l_mbox.h"
#include "unit/snapshot/t_view_review.h"
#include "core/net/net_source_type.h"

// Creates the ping task's settings and items; bForce (factory defaults) writes them at
// priority 2 instead of 15.
void vRegisterDatabaseItems(BOOLEAN bForce);
// One change notice of a watched item.
void vHandleNewData(const MESSAGE_NEW_DATA* pData);
// Applies a run state to the shared sonar state (nothing when it does not change).
void vUpdateSystemState(SYSTEM_STATE eNewSystemState);
// The run-state reaction ("CCST" and the start of the run): applies the state, decides whether
// the unit pings and switches the local kinds to the transducer where the state allows.
void T_N_PING_vApplyRunState(SYSTEM_STATE eState);
// A CHIRP band limit of the 2D transducer clamped to the selected transducer's bounds.
U32 T_N_PING_u32ModifyLimits(FOURCHARID fcid, U32 u32Value);

// To the process task: the playback mode changed.
struct MSG_NEW_PLAYBACK_STATE {
  GENERIC_MESSAGE Header;  // CMD_ID_NEW_PLAYBACK_STATE
  U32 u32PlaybackMode;
};

// The text tables of the items the task creates with a text: "SSSR", "SASR", "CSPD", "CSSD",
// "SCFE" (readouts and menus show these items by their text).
namespace ping_settings_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
extern TABLE SI_Range, Sweep_Range, Ping_Depth, Ping_Depth_Side, Chirp_Mode;
}  // namespace ping_settings_text

// The settings' state back to its start values (tests).
void T_N_PING_vResetSettingsForTest(void);

// The mirrored settings and the imaging ping cycles, as the settings reactions call them.
// The imaging frequency exchange with the clients of a kind, and with a kind's server.
BOOLEAN T_N_PING_bUpdateDatabaseItem(FOURCHARID fcid, U32 u32Value, NET_SOURCE_TYPE eSourceType);
BOOLEAN T_N_PING_bUpdateDatabaseDirect(FOURCHARID fcid, U32 u32Value, U32 u32Address);
BOOLEAN T_N_PING_bControlChangeSend(FOURCHARID fcid, U32 u32Value, U32 u32Flags, void* pAddress);
void vPerformVexaImagingPing(void);
void vPerformSideScanPing(void);
