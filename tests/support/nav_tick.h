// The navigation tick's hand-over of a new current-track point to the journal: the point is
// added to the track, then every new ring entry is passed on (three entries at a time after a
// gap point), the first point of an empty track with the last index 0xFFFF.
#pragma once

#include "board/navmath/u_nav_track.h"

void NAV_TICK_vAddPoint(TRACK* pTrack, POINT pt, U16 u16Depth, BOOLEAN bGap);
