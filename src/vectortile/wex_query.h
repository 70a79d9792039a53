// The chart-information query of the vector-tile library: the nearest point feature (a general
// point or a depth sounding) visible at the instance's scale within a radius of the position,
// reported as one RavickQueryItem (wex_library.h: WexFile_ChartInfo, WexFile_FreeChartInfo),
// its position followed down into finer tiles. Nothing raised by the query leaves it: the
// instance then keeps what it held.
#pragma once

#include "vectortile/wex_library.h"

// An item without icon, position NaN, depth NaN, no attributes, no result type.
RavickQueryItem emptyQueryItem(void);
// Frees the item's result type and attributes (not its icon).
void cleanQueryItem(RavickQueryItem item);
void cleanItemAttribute(RavickQueryItemAttribute item);
// Inclusive: points on the circle are inside; NaN gives FALSE.
BOOLEAN pointInCircle(double x, double y, double center_x, double center_y, double radius);
