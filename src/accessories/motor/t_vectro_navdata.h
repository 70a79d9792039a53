// Waypoints, recorded tracks and routes between the unit's navigation store and the motor: the
// converters between the store's records and the motor's bodies, and the handlers with which
// the motor stores, uploads, deletes, fetches and renames single items, adds points to the
// route in travel and replaces it. Runs on the link task's thread.
#pragma once

#include "accessories/motor/vectro_msgs.h"
#include "base/types.h"
#include "board/navmath/nav_records.h"

// Wire units (1/6,000,000 degree) of a Mercator point; FALSE when it does not convert.
BOOLEAN T_VECTRO_bPointToWire(const POINT* pMM, S32* ps32X, S32* ps32Y);
// Mercator metres of a wire position; FALSE when it does not convert.
BOOLEAN T_VECTRO_bWireToPoint(S32 s32X, S32 s32Y, POINT* pMM);
// 16-bit wire names and the unit's 8-bit names, bounded by the field lengths.
void T_VECTRO_vNameFromWire(char* pName, U32 u32NameBytes, const U16* pWire, U32 u32WireChars);
void T_VECTRO_vNameToWire(U16* pWire, U32 u32WireChars, const char* pName, U32 u32NameBytes);

// Replies to the motor (not to the simulated one) with status u32Status (QZ_STATUS_...): a track
// body without its points (the count put back afterwards), a waypoint body.
void T_VECTRO_vReplyRoveloNoPoints(GMSG_INFO* pMsgInfo, U32 eId, GMSG_VCTR_U_ROVELO* pBody, U32 u32Status);
void T_VECTRO_vReplyWaypoint(GMSG_INFO* pMsgInfo, U32 eId, GMSG_VCTR_U_WAYPOINT* pBody, U32 u32Status);

// Track body to record: FALSE for a null record and for a body the record cannot hold (more
// than 352 points or an odd number of values), with a log line.
BOOLEAN T_VECTRO_bGmsgToRovelo(GMSG_VCTR_U_ROVELO* pGmsgRovelo, ROVELO* pRovelo);
// Record to track body (the caller zero-fills the body and frees daPoints.pElements).
BOOLEAN T_VECTRO_bRoveloToGmsg(GMSG_VCTR_U_ROVELO* pGmsg, ROVELO* pRovelo, BOOLEAN bConvertFromMM);
void T_VECTRO_vFreeGmsgRovelo(GMSG_VCTR_U_ROVELO* pGmsg);
// Waypoint body to record (FALSE: the position does not convert) and back.
BOOLEAN T_VECTRO_bGmsgToWaypoint(const GMSG_VCTR_U_WAYPOINT* pGmsg, WAYPOINT* pWaypoint);
BOOLEAN T_VECTRO_bWaypointToGmsg(const WAYPOINT* pWaypoint, GMSG_VCTR_U_WAYPOINT* pGmsg);
BOOLEAN T_VECTRO_bSaveGmsgWaypoint(GMSG_VCTR_U_WAYPOINT* pGmsgWaypt, BOOLEAN bNewWaypt);
BOOLEAN T_VECTRO_bProcessRouteAddGmsg(GMSG_VCTR_U_WAYPOINT* pWayptGmsg);
// A route body's points as the route may take them: the count equals the points received and
// lies within 1..50 (FALSE with a log line otherwise).
BOOLEAN T_VECTRO_bRouteCountValid(const GMSG_VCTR_U_ROUTE* pGmsg);
// Appends a slot stored during an automatic upload to its list (grown by 16 when full).
BOOLEAN T_VECTRO_bUploadListAppend(BOOLEAN bRovelo, U16 u16Slot);
// Makes a waypoint visible, links it into the default group and highlights it.
void T_VECTRO_vShowWaypoint(U16 u16Slot);
