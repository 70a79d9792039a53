// The radar view task "RADARTASK": the user's side of the radar on every unit. It owns the radar
// view (layer 160) and the radar pane of the chart and radar view (57), takes the zoom keys,
// follows the scanner state in "CRSE", copies each finished picture for drawing and writes the
// radar items that the servers turn into scanner commands.
#pragma once

#include "base/key_types.h"
#include "base/types.h"
#include "ui/info/t_info_cursor.h"
#include "ui/info/t_info_layers.h"
#include "ui/menu/t_menu_services.h"
#include "radar/u_radar.h"

// The messages of the radar view task.
enum RADAR_DISPLAY_MSG : U32 {
  RADAR_MANUAL_TUNE_MSG = 0,
  RADAR_AUTO_TUNE_MSG = 1,
  RADAR_IS_TUNING_MSG = 2,
  RADAR_READY_MSG = 3,
  RADAR_NOT_ALLOWED_MSG = 4,
  RADAR_TUNE_FAIL = 5,
  RADAR_TRIGGER_DELAY = 6,
  RADAR_RESTART_TRANSMISSION = 7,
  RADAR_STATE_MSG = 8,
};

void T_RADAR_vMain(void);

// Transmission, called by the servers, the client and the accessories' remote.
void T_RADAR_vToggleStartTransmission(void);
void T_RADAR_vToggleStopTransmission(void);
void T_RADAR_vToggleTimedTransmission(void);
// Shows or removes the standby message of timed transmission (the message layers).
void T_RADAR_vLoadStandbyMessageLayer(BOOLEAN bOn);
void T_RADAR_vSetAisConnected(BOOLEAN bConnected);
// The CHIRP standby box's buttons: transmit ("CRXM" true), and connect (asks the CHIRP server to
// bring the scanner to standby and notes the time); the end of an unreadable simulation.
void T_RADAR_vStartChirpTransmit(void);
void T_RADAR_vStopChirpTransmit(void);
void T_RADAR_vConnectToRadar(void);
void T_RADAR_vUpdateCursorPosition(void);
void T_RADAR_vUnitFound(BOOLEAN bOnOffLine);
void T_RADAR_vShowMessage(RADAR_DISPLAY_MSG eMsg);
void T_RADAR_vClearMessage(RADAR_DISPLAY_MSG eMsg);

// ---- the task's steps, for its loop and the tests ----
void T_RADAR_vInit(BOOLEAN bPublishMailbox);
void T_RADAR_vHandleMessage(void* pMessage);
void T_RADAR_vHandleNewData(U32 u32FourCharId, U32 u32Value, BOOLEAN bValid);
// The zoom keys: TRUE when the range changed (good click), FALSE for the bad click.
BOOLEAN T_RADAR_bHandleZoomIn(void);
BOOLEAN T_RADAR_bHandleZoomOut(void);
// The text of the message shown, or null.
const char* T_RADAR_pcMessageShowing(void);
// The message's form: the generic notification, or the plain dialog (not-allowed, trigger delay).
BOOLEAN T_RADAR_bMessageGenericFormat(void);
// The task's view of the scanner state (RADAR_STATE).
U32 T_RADAR_u32State(void);
// Takes the view keys again (after an editor gave them up).
void T_RADAR_vRefreshViewKeys(void);
// "Auto Tune": starts or stops the pulse scanner's auto tune.
void T_RADAR_vHandleAutoTune(void);
// One key event of the radar views (editors, keyed messages, zoom, cursor, INFO).
void T_RADAR_vHandleKey(const MSG_KEY_CHANGE* pKey);
BOOLEAN T_RADAR_bViewSetup(void);
void T_RADAR_vSetRunState(U32 u32State);
// The time source of the standby dialogs (seconds); tests replace it.
void T_RADAR_vSetClock(U32 (*pfnNow)(void));
U32 T_RADAR_u32Now(void);
