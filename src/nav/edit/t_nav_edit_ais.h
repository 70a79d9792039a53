// The AIS dialogs of the navigation edit dialog frame: the CPA limits ("SCPA" in nautical miles,
// "STCP" in seconds, edited digit by digit) and the target list, a table of the NMEA task's AIS
// pool from which the chart cursor is put on a vessel. Lock order: RES_NAV_EDIT, then
// RES_AIS_DATA. The NMEA task's time-out check reports a removed vessel through
// T_NAV_vDeleteTargetListIndex, which never waits for RES_NAV_EDIT (that task holds
// RES_AIS_DATA): it leaves the MMSI and index in a pending word that the list applies at its
// next key or frame.
#pragma once

#include "base/g_types.h"
#include "base/key_types.h"
#include "base/types.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"
#include "nav/edit/t_nav_edit.h"

typedef enum tag_AIS_EDIT_STATE : U32 {
  AIS_EDIT_NONE = 0,
  AIS_EDIT_CPA = 1,
  AIS_EDIT_CPA_VALUE = 2,
  AIS_EDIT_TCPA = 3,
  AIS_EDIT_TCPA_VALUE = 4,
  AIS_EDIT_SAVE = 5,
} AIS_EDIT_STATE;

typedef struct {
  AIS_EDIT_STATE eState;
  S32 nPosition;  // bytes (2 per character in the 16-bit languages)
  U32 nLang;
  char sCPA[16];   // "01.50NM"
  char sTCPA[12];  // "05:00"
  float fCPA;
  U32 nTCPA;
  BOOLEAN bCPADirty;
  BOOLEAN bTCPADirty;
} AIS_EDIT;

typedef struct {
  S32 nSelIndex;
  ULONG nMMSI;  // 0: none
  U32 nLang;
  S32 nStartIndex;
} AIS_LIST;

constexpr float AIS_CPA_LIMIT_MAX = 99.99f;
constexpr U32 AIS_TCPA_LIMIT_MAX = 5999;  // 99:59
constexpr S32 AIS_LIST_ROWS = 10;

// ---- CPA limits
void T_NAV_EDIT_vAisLimitsSetUp(void);
void T_NAV_vAisLimitsLeft(AIS_EDIT_STATE state);
void T_NAV_vAisLimitsRight(AIS_EDIT_STATE state);
void T_NAV_vAisLimitsUp(AIS_EDIT_STATE state);
void T_NAV_vAisLimitsDown(AIS_EDIT_STATE state);
void T_NAV_EDIT_vAisLimitsSaveTCPAUsingCheckKey(void);
void T_NAV_vAisLimitsSave(void);
void T_NAV_vAisLimitsCancel(void);

// ---- Target list
BOOLEAN T_NAV_vAisTargetListSetup(void);
void T_NAV_vAisRenderTargetList(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
void T_NAV_vDeleteTargetListIndex(ULONG nMMSI, int nIndex);

// ---- The AIS menu's actions ("CPA Limits", "Target List")
void T_NAV_vAisCPALimit(void);
void T_NAV_vAisTargetList(void);

// ---- For the frame (RES_NAV_EDIT held)
BOOLEAN T_NAV_EDIT_bAisLimitsKeys(MSG_KEY_CHANGE* pMsg);
BOOLEAN T_NAV_EDIT_bAisListKeys(MSG_KEY_CHANGE* pMsg);
void T_NAV_vAisLimitsRender(BITMAP* pBitmap, DB_TEXT_TABLE pTitle);

// Copies of the records (tools and tests).
AIS_EDIT T_NAV_EDIT_sGetAisEdit(void);
AIS_LIST T_NAV_EDIT_sGetAisList(void);
// The list's "Speed" cell: a vessel's speed over ground (knots, as the pool holds it) in the
// unit's speed setting with the unit ("11.5mph"); empty when the speed is not finite.
void T_NAV_EDIT_vAisSpeedText(double dSogKnots, char* pcOut, U32 u32Size);
// The list's "TCPA" cell: the minutes to the closest point of approach with their unit, tenths
// below 10 minutes ("4.5 min", "16 min"); empty when the approach is past (below 0), unknown or 6,000 minutes or more.
void T_NAV_EDIT_vAisTcpaText(double dTcpaMinutes, char* pcOut, U32 u32Size);
// Applies a pending removal and follows the selected vessel (the list's first step at a key or
// a frame); takes RES_NAV_EDIT, then RES_AIS_DATA.
void T_NAV_EDIT_vAisListFollow(void);
