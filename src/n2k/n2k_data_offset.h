// The user's calibration offsets of the NMEA 2000 values (depth, heading, water temperature,
// water speed, attitude, wind): one float per data id, added before a value is stored. The
// offsets come from setting items at start and from the items' changes afterwards; the data
// sources of the views complete CDataSource around them.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"
#include "n2k/n2k_types.h"
#include "n2k/views/n2k_data_source.h"
#include "ui/menu/u_menu.h"


// The data-id lists of the offset items, each ending with DI_NULL.
extern const U32 s_Offset_Depth1DataIdList[];
extern const U32 s_Offset_Depth2DataIdList[];
extern const U32 s_Offset_HeadingDataIdList[];
extern const U32 s_Offset_TempWaterDataIdList[];
extern const U32 s_Offset_PitchRollDataIdList[];
extern const U32 s_Offset_STWDataIdList[];
extern const U32 s_Offset_WindAngleDataIdList[];
extern const U32 s_Offset_WindSpeedDataIdList[];

// The list of data ids an offset item covers; null for another item.
const U32* N2K_OFFSET_pDataIdList(FOURCHARID id);

// The slider limits of the offset menus, one row per display unit, ended by U_NONE.
extern const MENU_LIMITS DepthOffsetLimits[];
extern const MENU_LIMITS HeadingOffsetLimits[];
extern const MENU_LIMITS TempWaterOffsetLimits[];
extern const MENU_LIMITS AuxTempWaterOffsetLimits[];
extern const MENU_LIMITS SpeedCalibration[];

// TRUE for the data ids that carry an offset.
BOOLEAN GUI_bDataAdjustOffset(U32 dataId);
float* GUI_pGetDataOffsetArray(void);
// Writes 0.0 to "SOT0", "SOD1", "SOHD" and "SOSW" (the restore of defaults).
void GUI_vSetDataOffsetDefaultVal(void);

// The "NMEA2K Data Offset" sub-menu under "Setup" and its sliders, which edit the offset items
// directly: depth ("SOD1"), heading ("SOHD") and water speed ("SOSW") always; with NMEA 2000
// connected one water-temperature slider on "SOT0", otherwise two, on "SOTP" and "SOAX".
void GUI_vRegisterDataOffsetMenus(BOOLEAN bNmea2kConnected);
// Withdraws the sliders of that variant, then the sub-menu.
void GUI_vUnRegisterDataOffsetMenus(BOOLEAN bNmea2kConnected);
// The view task's handling of a changed offset item (its value: the bits of a float): the
// water-temperature items, "SOD1", "SOHD" and "SOSW" set the offsets of their lists. FALSE for
// any other item (those are loaded at start only) and for a value that is not finite, which
// leaves the offsets as they were.
BOOLEAN GUI_bApplyDataOffsetItem(FOURCHARID id, U32 u32Bits);
