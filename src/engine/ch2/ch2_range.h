// Ranges, distances and grid steps of the chart reader: the lat/lon grid step for a range,
// ranges and distances rounded to display steps, the rhumb-line distance between two map
// points, the range that fits two positions and the crossing of a line with the view.
#pragma once

#include "engine/ch2/ch2_mapcontext.h"

// The grid step in minutes of arc for a range in nautical miles.
FLOAT ch2_RoundGridStep(FLOAT range);
ERRORCODE ch2_RoundRange(FLOAT range, FLOAT* rounded);
ERRORCODE ch2_RoundToMileFrac(FLOAT value, FLOAT step, FLOAT* rounded);
ERRORCODE ch2_CalcRatio(FLOAT value, FLOAT divisor, FLOAT* ratio);
// Distance in nautical miles; points in metres when inMetres, else absolute pixels.
ERRORCODE ch2_LinearDistance(const MAPCONTEXT2* map, const POINT* p1, const POINT* p2, BOOL inMetres,
                             FLOAT* distance);
// The smallest power-of-two range (at least minimum) that shows both points (metres) on a
// bitmap of size pixels.
ERRORCODE ch2_AutoRange(const POINT* p1, const POINT* p2, FLOAT minimum, SINT size, FLOAT* range);
ERRORCODE ch2_ViewIntersection(const MAPCONTEXT2* map, FLOAT slope, FLOAT intercept, POINT* first, POINT* second);
