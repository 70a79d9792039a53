// The text form of the navigation tables that navdump, navedit and the flash-scan fuzz target
// print: one line per item, decimal numbers, lowercase hex, links as four hex digits, names as
// the whole field in hex.
#pragma once

#include <cstdio>

#include "board/navmath/nav_records.h"

struct NAV_PRINT_TABLES {
  const WAYPOINT* pWaypoint;        // 3,000 slots of bank 0
  const ROUTE* pRoute;              // 50
  const TRACK_HEADER* pTrackHeader;  // 50
  const ROVELO* pRovelo;            // 50
};

// Slots by index (W, G, B), routes (R), saved tracks (T, each followed by its P lines when
// pfnLoadTrack is given), recorded tracks (V, followed by Q lines when bPoints).
void NAV_PRINT_vTables(FILE* out, const NAV_PRINT_TABLES& tables, BOOLEAN bPoints, TRACK* (*pfnLoadTrack)(U32 n),
                       void (*pfnReleaseTrack)(void));
// The points of a track as J lines (the current track) or P lines of saved track n (n >= 0).
void NAV_PRINT_vTrackPoints(FILE* out, TRACK* pTrack, int n);
// One line of each kind; u32Number is the slot index (bank bits included for peers) or the
// record's number.
void NAV_PRINT_vSlot(FILE* out, const WAYPOINT& w, U32 u32Number);  // nothing for an all-zero slot
void NAV_PRINT_vRoute(FILE* out, const ROUTE& r, U32 n);
void NAV_PRINT_vTrackHeader(FILE* out, const TRACK_HEADER& h, U32 n);
void NAV_PRINT_vRovelo(FILE* out, const ROVELO& r, U32 n, BOOLEAN bPoints);
