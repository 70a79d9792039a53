// What the trolling motor tells the navigation task (CMD_ID_NAV_VECTRO to mailbox M_NAV at
// priority 3, fire and forget) and the tests the navigation menus use to offer motor navigation.
//
// Ownership: the message and a ROVL_NAV_START_MSG or POINT data block are pool blocks the
// navigation task frees. A track handed with a start or a recording sync (a pool block) passes to
// the navigation task, which keeps the record for drawing and releases it when it drops it; when
// the notice cannot be posted the track is freed here. The contour notifications hand the motor
// task's contour record, which stays the motor task's.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"
#include "nav/motor/t_nav_vectro.h"

// Contour following.
void U_NAV_VECTRO_vFollowContour_1(void);
void U_NAV_VECTRO_vFollowContour_2(void);
void U_NAV_VECTRO_vExtendFTC(void);
void U_NAV_VECTRO_vReverseFTC(void);
void U_NAV_VECTRO_vEndFTC(void);
void U_NAV_VECTRO_vOnFTCStarted(ROVELO* pFTCRovelo);
void U_NAV_VECTRO_vOnFTCExtended(ROVELO* pFTCRovelo);
void U_NAV_VECTRO_vOnFTCNewOffset(ROVELO* pFTCRovelo);
void U_NAV_VECTRO_vOnFTCReversed(ROVELO* pFTCRovelo);
void U_NAV_VECTRO_vOnFTCEnded(void);
// Recorded tracks.
void U_NAV_VECTRO_vRoveloNavStarted(ROVELO* pRovelo, BOOLEAN bToStart, U16 nStartIndex, ROVELO_TYPE eRovlType);
void U_NAV_VECTRO_vRoveloNavReversed(BOOLEAN bNewToStart, U16 nStartIndex);
void U_NAV_VECTRO_vRoveloNavEnded(void);
void U_NAV_VECTRO_vRoveloRecordingStarted(POINT* pptStart);
void U_NAV_VECTRO_vRoveloRecordPoint(POINT* pptRovelo);
void U_NAV_VECTRO_vRoveloRecordingEnded(void);
void U_NAV_VECTRO_vRoveloRecordingSync(ROVELO* pRovelo);
// The heading-adjust menu.
void U_NAV_VECTRO_vDisplayAutopilotAdjustMenu(void);

// State tests (the caller's thread).
BOOLEAN U_NAV_VECTRO_bIsVectroConnectedBefore(void);
BOOLEAN U_NAV_VECTRO_bIsVectroNavigationEnabled(void);
BOOLEAN U_NAV_VECTRO_bIsRoveloNavActive(void);
BOOLEAN U_NAV_VECTRO_bIsCursorPointCloseForVectroNav(void);
// Below 0.25 statute mile from the boat ("ILAT"/"ILON", both present).
BOOLEAN U_NAV_VECTRO_bIsWaypointCloseForVectroNav(U32 nWptIndex);
// Recorded track 0-49 whose closest point lies below 0.25 statute mile.
BOOLEAN U_NAV_VECTRO_bIsRoveloCloseForVectroNav(U32 nRoveloId);
