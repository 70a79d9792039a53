// The entry points of the NMEA 2000 views: start-up, the four views and their layers, the
// once-a-second tick, the reactions to item changes (slot sources, units, offsets,
// connection, visibility), the static-part redraw, the restore of defaults and the alarm
// function of the view manager. All run on the view task. The view-task-facing functions are
// declared in gfx/view/t_view_services.h as well.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"
#include "n2k/menus/n2k_readout.h"
#include "n2k/views/n2k_view.h"
#include "ui/alarm/t_alarm.h"

BOOLEAN GUI_bStart(void);
BOOLEAN GUI_bRunStart(void);
BOOLEAN GUI_bStop(void);
void GUI_OnTick(void);
void GUI_vHandleNewData(MESSAGE_NEW_DATA* pMessage);
void GUI_vSetRedrawStaticPart(void);
void GUI_vRestoreSlotsDefault(void);
void GUI_vSetUIError(const char* const (*pMessageText)[DB_LANGUAGE_COUNT], ALARM_PRIORITY myPriority);
void GUI_vSaveN2KViewsVisibility(void);
// A source coming up and a value to check for alarms: the views take both from the data store
// and the source lists on their tick (and the alarms of CNMEA2KAlarm), so these calls change
// nothing.
void GUI_DataSourceUp(FOURCHARID fcid, DATA_ID dataId, char* pSourceInfo, DATA_TYPE dataType);
void GUI_vCheckAlarm(DATA_ID DataId, void* pData, U8 u8Instance);
BOOLEAN GUI_bIsSourceAvailable(U32 u32Context);

// The slot items of a view layer (156-159) with their count, null for another layer.
const READOUT_FCID* N2K_GUI_pSlotItems(U32 u32Layer, U32* pu32Count);
// The default data id of a slot of a view layer, DI_NULL outside the tables.
DATA_ID N2K_GUI_eSlotDefault(U32 u32Layer, U32 u32Slot);
// The CView part of a view layer's object (null before GUI_bRunStart).
CView* N2K_GUI_pView(U32 u32Layer);
// Back to the state before GUI_bStart: views destroyed, statics at their initial values
// (tools and tests).
void N2K_GUI_vReset(void);
