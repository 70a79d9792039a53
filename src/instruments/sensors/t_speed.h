// The speed task ("SPEEDTASK", mailbox M_SPEED, item "TSPD"): once a second reads the paddle
// wheel, applies the speed calibration "SCAS", publishes water speed "ISTW" and boat speed
// "ISPD" (the GPS speed "ISOG" while valid), and keeps the trip log "STLD"/"STLT"/"ITLS",
// which survives restarts.
#pragma once

#include "core/store/h_database.h"
#include "base/g_types.h"
#include "core/service/l_sema.h"
#include "base/types.h"

void T_SPEED_vMain(void);
// "Triplog Reset" (runs on the menu task): the trip log restarts from 0 ("STLD", "STLT" 0 at
// priority 2, the good click); the next poll applies the reset before it adds its share.
void T_SPEED_vResetTripLog(void);

// The task's steps, run by its entry and by tests: the start, one mailbox message (freed
// here), one poll.
void T_SPEED_vStart(void);
void T_SPEED_vHandleMessage(void* pMessage);
void T_SPEED_vPoll(void);
// Back to the start state (tests).
void T_SPEED_vReset(void);

// The trip-log readout (the draw function in "BTLX"): a box 158 x 98 with its lower-left
// corner at *ppt holding the trip time, distance and average speed; nothing while "ISPD"
// cannot be read.
void IBRF_vRenderTripLogInfoBox(BITMAP* pBitmap, POINT* ppt, U32 eDirection, U32 nLang);
// The value font size of the trip distance: 19 above 99.95 in the distance unit of "SUDS",
// else 21.
U32 IBRF_u32TripDistanceFontSize(float fMetres, UNIT_TYPE eUnits);
