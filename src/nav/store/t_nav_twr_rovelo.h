// The recorded trolling-motor tracks of the store (the table itself lives in t_nav_twr): taking
// tracks in, finding and comparing them, deleting them, their display attributes, the point
// closest to the boat or a position, the searches near the cursor and the back-track built
// from the current track. Counts read from a slot are held to 352 points before they bound a
// loop; names are read within their 12 bytes.
#pragma once

#include "base/types.h"
#include "board/navmath/nav_records.h"

constexpr U32 ROVELO_STYLE_THIN_LINE = 0;
constexpr U32 ROVELO_STYLE_WIDE_LINE = 1;
constexpr U32 QZCOLOR_FUSCHIA = 17;
constexpr U32 QZCOLOR_BRIGHT_ORANGE = 23;
constexpr U32 QZCOLOR_MAX = 25;
constexpr U16 NAV_BACKTRACK_RING = 4000;  // newest current-track points a back-track looks at

// ---- Taking tracks in
U16 T_NAV_u16FindAvailableRovelo(void);
// A copy in the lowest free slot (its date from "IDTM" when 0, its name in the 16-bit form in the
// 16-bit languages); flash, counters and the cursor menu only when it has points. 0xFFFF: full.
U16 T_NAV_u16RoveloAdd(ROVELO* pRovelo);
// From the motor: style wide, colour bright orange, then added and linked into the default group.
U16 T_NAV_u16SaveRoveloFromVectro(ROVELO* pRovelo);
// Added and linked into the default group as it is (copies and moves).
U16 T_NAV_u16SaveRoveloFromCopyMove(ROVELO* pRovelo);
// A route from the motor: added, "CLRT" written, linked into the default group.
U16 T_NAV_u16SaveRouteFromVectro(ROUTE* pRoute);
// Overwrites slot 0-49 (the caller holds the lock); written to flash when it has points.
void T_NAV_vRoveloStore(U32 u32Index, ROVELO* pRovelo, BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway);
BOOLEAN T_NAV_bSaveRovelo(U32 u32Index, ROVELO* pRovelo, BOOLEAN bOverridePointOfSale);

// ---- Finding and comparing
ROVELO* T_NAV_pGetRovelo(U32 u32Index);
ROVELO_HEADER* T_NAV_pGetRoveloHeader(U32 u32Index);  // low 16 bits of the index
// The 256-byte header of recorded track 0-49, copied under the lock; nothing above 49.
void T_NAV_vCopyRoveloHeader(U32 u32Index, ROVELO_HEADER* pHeader);
// Same count, date, first 12 name bytes as text and points.
U16 T_NAV_u16FindRovelo(const ROVELO* pRovelo);
BOOLEAN T_NAV_bCompareRovelos(const ROVELO* pA, const ROVELO* pB);
U16 T_NAV_u16FindRoveloByUid(U64 u64Uid);
// Same count and points, name and date ignored.
U16 T_NAV_u16FindRoveloTrackPoints(const ROVELO* pRovelo);
// Used slots by name; the list holds at least 50 entries.
void T_NAV_vGetRovelos(U32* pu32Count, U16* pu16Indexes);
U16 T_NAV_TWR_u16GetMaxUsedRovelo(void);
U16 T_NAV_TWR_u16GetRoveloCount(void);
BOOLEAN T_NAV_TWR_bRoveloExist(void);

// ---- Deleting
// Recorded track 0-49: when used, counted off, its flash file removed and its count set to 0
// (points and the rest of the header stay); TRUE then. The cursor-to-waypoint menu registration
// is refreshed in every case.
BOOLEAN T_NAV_bDeleteRovelo(U32 u32Index, BOOLEAN bOverridePointOfSale);

// ---- Attributes (no lock; a slot above 49 is refused)
void T_NAV_vRenameRovelo(U32 u32Index, const char* pcName);
BOOLEAN T_NAV_bGetRoveloVisibility(U32 u32Index);
void T_NAV_vSetRoveloVisibility(U32 u32Index, BOOLEAN bVisible);
U32 T_NAV_nGetRoveloStyle(U32 u32Index);
void T_NAV_bSetRoveloStyle(U32 u32Index, U32 u32Style);
U32 T_NAV_nGetRoveloColor(U32 u32Index);
void T_NAV_bSetRoveloColor(U32 u32Index, U32 u32Color);
void T_NAV_VECTRO_vCalculateLLURPoints(ROVELO* pRovelo);

// ---- Closest points (no lock): the lowest index of the nearest points, the bearing to it in
// whole degrees and its rhumb-line distance in whole metres (0xFFFFFFFF when nothing measured).
void T_NAV_vSetAllRoveloClosest(void);
void T_NAV_vSetAllRoveloClosest2Pos(const POINT* pPosition);
// Slot 0-49 from the boat; a free slot gets index 0, bearing 0, distance 0xFFFFFFFF.
void T_NAV_vSetRoveloClosest(U32 u32Index);
U32 T_NAV_u32FindClosestRoveloPoint(const ROVELO* pRovelo, U32* pu32Bearing, U32* pu32Distance);
U32 T_NAV_u32FindClosestRoveloPoint2Pos(const POINT* pPosition, const ROVELO* pRovelo, U32* pu32Bearing,
                                        U32* pu32Distance);

// ---- Near the cursor
// The lowest displayed track whose nearest point lies in the square of half side
// max(width, length) around the position; its u32ClosestTP is set. 0xFFFF when none.
U16 T_NAV_nFindNearbyRovelo(POINT ptPosition, S32 nWidthMM, S32 nLengthMM);
// The track whose start (or, when the start is not taken, end) lies ahead of the position in
// nDirection (degrees from north), within nLengthMM ahead and nWidthMM to each side; the
// nearest (Manhattan) wins. *pptNear gets the point.
U16 T_NAV_nFindNearbyRoveloStartEnd(POINT ptPosition, S32 nWidthMM, S32 nLengthMM, U16 nDirection, POINT* pptNear);

// ---- Back-track: a recorded track from the newest current-track points backwards, points at
// least fSpacingInMeters apart, ended by a gap of an eighth of a statute mile, by "SIBT" or by
// 352 points; named "RV%04d" from "SIID", linked into the default group and handed to the motor.
void T_NAV_TWR_vCreateBackTrackRovelo(double fSpacingInMeters);
