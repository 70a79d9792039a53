// The chart engine's navigation mathematics: degrees to the engine's Mercator metres and back
// (International ellipsoid, a = 6378388 m), rhumb-line bearings and distances, the position
// along a bearing, midpoints, degrees-minutes-seconds forms, time to go, fuel, apparent wind,
// unit factors, angle helpers, and the view-range snapping of a map context.
//
// All functions are reentrant: no state, no locks, no allocation. Inputs that are not finite
// numbers are out of range with the code of their kind.
#pragma once

#include "engine/ch2/ch2_mapcontext.h"
#include "engine/engine_types.h"

// Result codes of the navigation mathematics.
constexpr ERRORCODE NV_SPEED_TOO_LOW = 0x10002001u;      // below 0.1 knot (time to go) or epsilon (fuel)
constexpr ERRORCODE NV_DISTANCE_TOO_LONG = 0x10002002u;  // above 21600 nautical miles, result computed
constexpr ERRORCODE NV_SAME_POINTS = 0x10002007u;        // route angle between coinciding points (0)
constexpr ERRORCODE NV_ERR_LATITUDE = 0x2001u;           // latitude or northing out of range
constexpr ERRORCODE NV_ERR_LONGITUDE = 0x2002u;          // longitude or easting out of range
constexpr ERRORCODE NV_ERR_ROUTE_POINT = 0x2003u;        // a point out of range for a route angle
constexpr ERRORCODE NV_ERR_DISTANCE = 0x2004u;           // distance negative (or too long where stated)
constexpr ERRORCODE NV_ERR_ANGLE = 0x2005u;              // angle beyond +-360, or a bad d/m/s triple
constexpr ERRORCODE NV_ERR_POWER = 0x2006u;              // engine power below epsilon
constexpr ERRORCODE CTK_ERR_NO_MAP = 0x810Fu;            // the map context has no map

// Limits of the engine's Mercator. The northing limit is the image of +-80 degrees, both for
// conversions from metres and for the functions that check POINT inputs themselves, so that
// every point nv_DegrToMeter produces converts back.
constexpr S32 NV_MAX_NORTHING = 15496980;
constexpr S32 NV_MAX_EASTING = 20038300;
constexpr S32 NV_CIRCUMFERENCE = 40076600;
constexpr FLOAT NV_MAX_LATITUDE = 80.0;
constexpr FLOAT NV_MAX_DISTANCE = 21600.0;  // nautical miles

typedef struct geographic_position_tag {
  FLOAT fLatDeg;
  FLOAT fLatMin;
  FLOAT fLatSec;
  FLOAT fLonDeg;
  FLOAT fLonMin;
  FLOAT fLonSec;
} GEOGRAPHIC_POSITION;

typedef struct timetogo_tag {
  SLONG lHours;
  SCHAR cMinutes;
  SCHAR cSeconds;
} TIMETOGO;

typedef struct rangebearing_tag {
  FLOAT fDistance;  // nautical miles
  FLOAT fBearing;   // degrees, 0 to 360
} RANGEBEARING;

// The latitude correction factors by whole degree of latitude, 0..87.
constexpr SINT NV_KLAT_ENTRIES = 88;
extern const FLOAT KlatTable[NV_KLAT_ENTRIES];

ERRORCODE nv_DegrToMeter(const POSITION* in, POINT* out);
ERRORCODE nv_MeterToDegr(const POINT* in, POSITION* out);
ERRORCODE nv_RouteAngle(const POINT* from, const POINT* to, FLOAT* angle);
ERRORCODE nv_GeoRouteAngle(const POSITION* from, const POSITION* to, FLOAT* angle);
ERRORCODE nv_CalcDistance(const POSITION* from, const POSITION* to, FLOAT course, FLOAT* distance);
ERRORCODE nv_CalcRngBrg(const POINT* from, const POINT* to, FLOAT variation, RANGEBEARING* out);
ERRORCODE nv_PolarToGeographic(POINT origin, FLOAT distance, FLOAT bearing, POINT* out);
ERRORCODE nv_CenteredSquare(POINT centre, FLOAT halfSide, POINT* lowerLeft, POINT* upperRight);
ERRORCODE nv_MiddlePosition(const POSITION* a, const POSITION* b, POSITION* middle);
ERRORCODE nv_MiddleMMPosition(const POINT* a, const POINT* b, POINT* middle);
ERRORCODE nv_MetersToGeographic(const POINT* in, GEOGRAPHIC_POSITION* out);
ERRORCODE nv_GeographicToMeters(POINT* out, const GEOGRAPHIC_POSITION* in);
ERRORCODE nv_SessToDecm(SINT degrees, SINT minutes, SINT seconds, FLOAT* value);
ERRORCODE nv_CalcTimeToGo(const FLOAT* distance, FLOAT speed, TIMETOGO* out);
ERRORCODE nv_DieselConsumption(FLOAT distance, FLOAT speed, FLOAT power, FLOAT* out);
ERRORCODE nv_CalcAppWind(FLOAT angle, FLOAT speed, FLOAT heading, FLOAT ownSpeed, FLOAT* outSpeed, FLOAT* outAngle,
                         FLOAT* outDirection);
ERRORCODE nv_DistCorrection(FLOAT latitude, FLOAT* factor);
ERRORCODE nv_ExpOfTwo(SINT n, SINT* exponent);
FLOAT nv_RoundTo360(FLOAT angle);
FLOAT nv_Coangle(FLOAT angle);
FLOAT nv_MagHead(FLOAT heading, FLOAT variation);
FLOAT nv_TrueHead(FLOAT heading, FLOAT variation);
SLONG nv_AllAround(SLONG easting);
FLOAT nv_FeetMeters(FLOAT value, BOOL flag);
FLOAT nv_FathomsMeters(FLOAT value, BOOL flag);
FLOAT nv_NMilesKilometers(FLOAT value, BOOL flag);
FLOAT nv_NMilesTMiles(FLOAT value, BOOL flag);
FLOAT nv_LitersGallons(FLOAT value, BOOL flag);

// Snaps the map view's range to the engine's range steps.
ERRORCODE ctk2r_GetViewRange(MAPCONTEXT2* map, FLOAT* range);
