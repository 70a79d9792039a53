// The navigation task's reactions to data-store change notices: the private copies of the
// live-chart drawing settings, the depth-range and contour-interval rules, the navigation keys
// of the views that carry the navigation overlay, the cursor key mode, the drift reference and
// the playback state of the current track. Runs on the navigation task only.
#pragma once

#include "core/store/h_database.h"
#include "base/types.h"

void T_NAV_vHandleNewData(MESSAGE_NEW_DATA* pMessage);

// Set by the chart-information window's pilot-book opener just before it changes the view
// itself: the next view change keeps the cursor and clears the flag.
extern BOOLEAN s_bOpenPilotBook;
void T_NAV_vSetOpenPilotBook(BOOLEAN bOpen);

// The copies the live-chart renderer and the tests read (whole, taken under the copies' lock).
struct T_NAV_NEWDATA_COPIES {
  BOOLEAN bSMXDepthShading, bSMXRightPaneDepthShading;
  U32 u32SMXColorPalette, u32SMXHighLightDepthColor, u32SMXShallowDepthColor, u32SMXContourColor;
  U32 u32SMXRightPaneContourColor, u32SMXTransparency, u32SMXRightPaneTransparency;
  U32 u32SMXColorBar, u32SMXRightPaneColorBar;
  BOOLEAN bSMXContourLinesOn, bSMXRightPaneContourLinesOn, bSMXUseShoreLine;
  BOOLEAN bSoundmeshShowBoundaryMain, bSoundmeshShowBoundaryRight;
  S32 s32BTGain;
  U32 u32BTBHTransparency, u32BTVegTransparency, u32BTRightPaneBHTransparency, u32BTRightPaneVegTransparency;
  U32 u32BTBHMinRange, u32BTBHMaxRange, u32BTVegMinRange, u32BTVegMaxRange;
  U32 u32BTBHColorPalette, u32BTVegColorPalette, u32SFDepthColors;
  float fSFDepthHighlight, fSFShallowWaterHighlight, fSFDepthHighlightRange;
  float fSMXMinRange, fSMXMaxRange;
  U32 u32SMXContourIntervalIndex, u32SMXRightPaneContourIntervalIndex, u32SFContourIntervalIndex;
  float fSMXContourIntervalValue, fSMXRightPaneContourIntervalValue, fSFContourIntervalValue;
  float fSFWaterLevelOffset;
  BOOLEAN bShowSMXData, bShowSMXRightPaneData;  // "SACH", "SARO"
  BOOLEAN bBottomLayer, bRighPaneBottomLayer;   // "SABL", "SABR"
  U32 u32BTType;                                // "SABT": 1 bottom hardness, 2 vegetation
  U32 u32LocalPingMask, u32NetworkPingMask;     // "ELPM", "ENPM"
  U32 u32CurrentDepthUnit, u32CurrentLanguage, u32CurrentMenu, u32CurrentState;
  BOOLEAN bSMXSettingUpdated;  // raised by every change the renderer must rebuild for
  BOOLEAN bKeysRegistered;     // the zoom, info and cursor keys are held for the navigation task
};
T_NAV_NEWDATA_COPIES T_NAV_NEWDATA_Copies(void);
// Clears the copies and flags as at the task's start (the run state counts as none yet).
void T_NAV_NEWDATA_vReset(void);
// Raises bSMXSettingUpdated and tells the live-chart map generator (the menu actions that
// change what the live chart shows).
void T_NAV_NEWDATA_vSettingUpdated(void);
// The live chart's "Shoreline Reference" row: registered while a slot holds a blank charting
// card ("CSL0"/"CSL1" 2), else removed.
void T_NAV_NEWDATA_vShorelineReferenceRow(void);
// The main pane's contour interval taken again from its index through the list of the depth
// unit in force (the interval menus do this when they are built); an index past the list keeps it.
void T_NAV_NEWDATA_vRefreshMainInterval(void);
// The task's start: the depth unit ("YUDP") and then each live-chart and lake-chart display
// setting named (ids of four characters) fetched into its copy as the store holds it, so that
// settings kept from the last run reach the panes without a change notice. Only the copies are
// written: no menu is built, no item written.
void T_NAV_NEWDATA_vFetchSettings(const char* const* ppcIds, size_t n);
// The renderer's side of bSMXSettingUpdated: answers the flag and clears it.
BOOLEAN T_NAV_NEWDATA_bTakeSettingUpdated(void);
