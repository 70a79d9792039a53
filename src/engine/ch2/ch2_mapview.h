// Map view arithmetic: zoom, view placement, the chart view in grid units, and the conversions
// between Mercator metres, absolute pixels (grid units x 2^14), relative (screen) pixels and
// degrees. Also the rectangle codes and view membership tests.
#pragma once

#include "engine/ch2/ch2_mapcontext.h"
#include "engine/nv/nv_math.h"

// Degrees of longitude per metre on the equator of the International ellipsoid.
constexpr FLOAT CH2_DEGREES_PER_METRE = 8.982799339438e-6;
// One over two nautical miles of 1852.27 m: ranges are half the north-south field of 512 pixels.
constexpr FLOAT CH2_RANGE_FACTOR = 0.00026993904776301513;

ERRORCODE ch2_CalcMapZoom(MAPCONTEXT2* map, SINT power, SINT width, SINT height);
ERRORCODE ch2_GetMapZoom(const MAPCONTEXT2* map, MAPZOOM2* zoom);
ERRORCODE ch2_SetMapZoom(MAPCONTEXT2* map, const MAPZOOM2* zoom);
ERRORCODE ch2_ClearMapZoom(MAPCONTEXT2* map);
ERRORCODE ch2_SetScreenSize(MAPCONTEXT2* map, SINT width, SINT height);
ERRORCODE ch2_CalcScale(const MAPCONTEXT2* map, FLOAT range, SINT* power);
// North-south ground distance between two Mercator y values, divided by 2^(power1 - power2).
ERRORCODE ch2_CalcField(FLOAT y1, FLOAT y2, SINT power1, SINT power2, FLOAT* field);
ERRORCODE ch2_CalcMapView(MAPCONTEXT2* map, const POINT* centre, SINT margin, BOOL* centred);
ERRORCODE ch2_GetMapView(const MAPCONTEXT2* map, MAPVIEW2* view);
ERRORCODE ch2_SetMapView(MAPCONTEXT2* map, const MAPVIEW2* view);
ERRORCODE ch2_ClearMapView(MAPCONTEXT2* map);
ERRORCODE ch2_CalcChartView(MAPCONTEXT2* map);
ERRORCODE ch2_ClearChartView(MAPCONTEXT2* map);

ERRORCODE ch2_PixelToMeter(const MAPCONTEXT2* map, const POINT* pixel, POINT* metres);
ERRORCODE ch2_MeterToPixel(const MAPCONTEXT2* map, const POINT* metres, POINT* pixel);
ERRORCODE ch2_AbsolutePixels(const MAPCONTEXT2* map, const POINT* relative, POINT* absolute);
ERRORCODE ch2_RelativePixels(const MAPCONTEXT2* map, const POINT* absolute, POINT* relative);
ERRORCODE ch2_DegrToPixel(const MAPCONTEXT2* map, const POSITION* degrees, POINT* pixel);
ERRORCODE ch2_PixelToDegr(const MAPCONTEXT2* map, const POINT* pixel, POSITION* degrees);
ERRORCODE ch2_GeographicToPixel(const MAPCONTEXT2* map, const GEOGRAPHIC_POSITION* geographic, POINT* pixel);
ERRORCODE ch2_PixelToGeographic(const MAPCONTEXT2* map, const POINT* pixel, GEOGRAPHIC_POSITION* geographic);

// Rectangle codes: 4 right of xmax, 8 left of xmin, 1 above ymax, 2 below ymin (edges inside).
SINT ch2_CheckPointAgainstRect(S64 x, S64 y, S64 xmin, S64 ymin, S64 xmax, S64 ymax);
// The same in Mercator metres: a rectangle across the 180-degree meridian (xmax < xmin) is
// compared after nv_AllAround.
SINT ch2_CheckPointAgainstRectInMeter(S64 x, S64 y, S64 xmin, S64 ymin, S64 xmax, S64 ymax);
ERRORCODE ch2_IsPointInsideView(const MAPCONTEXT2* map, const POINT* point, SINT margin, BOOL* inside);
ERRORCODE ch2_IsSegmentOutsideView(const MAPCONTEXT2* map, const POINT* p1, const POINT* p2, SINT margin,
                                   BOOL* outside);
