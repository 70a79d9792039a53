// The navigation info boxes of the readout column: the draw functions the navigation task
// publishes as the D_POINTER items "BPOS" to "QTOC" (declared in nav/task/t_nav_services.h),
// their two-value and three-row builders, the motor's target text, and the bird's-eye view's
// forwarding layer. Every function runs in the view task.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"
#include "gfx/image/g_image_types.h"

// The upper and lower readouts of item upper and lower over the box at *ppt (158 x 98); nothing
// unless route or go-to navigation ("INIP") or motor navigation ("IPNO") runs.
void T_NAV_INFOBOX_vRenderDualInfoBox2(BITMAP* pBitmap, POINT* ppt, U32 nLang, FOURCHARID fcidUpper,
                                       FOURCHARID fcidLower);
// The three-row box: top readout, icon with the label and name, bottom readout.
void IBRF_vRender3RowWaypointInfoBox(BITMAP* pBitmap, POINT* ppt, U32 nLang, const char* pcLabel, const char* pcName,
                                     FOURCHARID fcidTop, FOURCHARID fcidBottom, U8 u8Icon);
// A 12-hour suffix ("AM"/"PM") of a broken-down time into a 20-byte buffer; empty with 24 hours.
void IBRF_vAddAmPm(char* pcText, const struct tm* pTime);

// The motor's answers come through NAV_SEAMS (nav/nav_seams.h).
