// The radar view task's small editors: the radar cursor (a point on the water published like the
// chart cursor), the two bearing lines with their range rings (EBL/VRM 1 and 2), the blank sector
// and the heading-line adjustment. They run on the radar view task's thread inside its key
// dispatch and change items; the overlay layer (t_radar_overlay) and the readouts draw them.
#pragma once

#include "base/key_types.h"
#include "base/types.h"

enum SECTOR_BLANKING_STATE : U32 {
  SECTOR_BLANKING_STATE_NONE = 0,
  SECTOR_BLANKING_STATE_BEGIN = 1,
  SECTOR_BLANKING_STATE_END = 2,
  SECTOR_BLANKING_STATE_EXIST = 3,
};

// One step of the EBL in degrees (a 1024th of a turn).
constexpr float RADAR_EBL_STEP_DEGREES = 0.3515625f;

void T_RADAR_vHandleCursor(CURSOR_POSITION eCursor, S32 nCount, BOOLEAN bCursorMove);
void T_RADAR_vHandleEblVrm1(void);
void T_RADAR_vHandleEblVrm2(void);
void T_RADAR_vHandleEditEblVrm(void);
void T_RADAR_vHandleEditEblVrm1(void);
void T_RADAR_vHandleEditEblVrm2(void);
void T_RADAR_vHandleDeleteEblVrm(void);
void T_RADAR_vHandleDeleteEblVrm1(void);
void T_RADAR_vHandleDeleteEblVrm2(void);
void T_RADAR_vHandleSectorBlanking(void);
void T_RADAR_vHandleClearSectorBlanking(void);
void T_RADAR_vHandleAdjustHeadingLine(void);
// INFO with no editor open: places a marker at the cursor.
void T_RADAR_vHandleCheck(void);
// The editors' keys; TRUE when the key was taken (good or bad click given).
BOOLEAN T_RADAR_bHandleEblVrmKeys(const MSG_KEY_CHANGE* pKey);
BOOLEAN T_RADAR_bHandleSectorBlankingKeys(const MSG_KEY_CHANGE* pKey);
BOOLEAN T_RADAR_bHandleHeadingLineAdjustmentKeys(const MSG_KEY_CHANGE* pKey);
// Ends an active cursor: gives up EXIT and INFO and writes "ICAC" false.
void T_RADAR_CURSOR_vEnd(void);

// ---- state for the drawing (read on the view task's thread) and the task ----
struct RADAR_EDITOR_STATE {
  BOOLEAN bHeadingLineAdjustmentInProgress;
  S32 s32HeadingLineAdjustment, s32SavedHeadingLineAdjustment;
  BOOLEAN bEblVrmInProgress;
  U8 u8EblVrm;  // 1 or 2 while editing
  BOOLEAN bSectorBlankingInProgress;
  SECTOR_BLANKING_STATE eSectorBlankingState;
  U32 u32SectorBlankingStart, u32SectorBlankingEnd;
  S8 s8SectorFillDirection;
};
RADAR_EDITOR_STATE T_RADAR_CURSOR_State(void);
// The marker being edited (1 or 2), else 0; whether the sector editor runs.
U8 T_RADAR_CURSOR_u8EditingMarker(void);
BOOLEAN T_RADAR_CURSOR_bSectorEditing(void);
BOOLEAN T_RADAR_CURSOR_bAnyEditor(void);
// The sector state from "SRSB"/"SRSE" (exist when either is non-zero); TRUE when it changed.
BOOLEAN T_RADAR_CURSOR_bSectorItemChanged(U32 u32Start, U32 u32End);
SECTOR_BLANKING_STATE T_RADAR_CURSOR_eSectorState(void);
// Forgets every editor and the cursor's snap (task start and tests).
void T_RADAR_CURSOR_vReset(void);
// The cursor's screen position.
POINT T_RADAR_CURSOR_ptPosition(void);
U32 T_RADAR_CURSOR_u32Waypoint(void);
