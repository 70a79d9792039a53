// The chart reader's map context. The navigation mathematics reads only the map id of its
// header and the view range of its view; the chart reader adds the rest of the record.
#pragma once

#include "engine/engine_types.h"

// The current map: iMapId is -1 when no map is set.
typedef struct mapheader2_tag {
  SINT iMapId;
} MAPHEADER2;

// The view on the map: fRange is the chart range in nautical miles.
typedef struct mapview2_tag {
  FLOAT fRange;
} MAPVIEW2;

typedef struct mapcontext2_tag {
  MAPHEADER2 sMapHeader;
  MAPVIEW2 sMapView;
} MAPCONTEXT2;
