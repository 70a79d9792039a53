// Magnetic variation (declination) from the World Magnetic Model 2015 (degree and order 12,
// with its secular variation), by the published WMM point calculation. The model's tables
// are generated at build time from the published coefficient file (tools/wmmgen). Callable
// from any thread.
#pragma once

#include "base/types.h"

// The declination in degrees, east positive, at height alt (km above the WGS 84 ellipsoid),
// geodetic latitude lat and longitude lon (degrees), at u32time (seconds since 1970-01-01
// UTC). Times before 2015.0 use the model at its epoch, times after 2020.0 at 2020.0.
double dMagneticVariation(double alt, double lat, double lon, U32 u32time);

// The field behind it: north, east and down components in nT.
void U_MAGVAR_vField(double alt, double lat, double lon, U32 u32time, double* pdNorth, double* pdEast,
                     double* pdDown);
