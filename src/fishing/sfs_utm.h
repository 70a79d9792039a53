// Conversions between geographic coordinates and UTM for the fishing-area search engine: the
// Transverse Mercator series of Snyder on a table of reference ellipsoids, two wrappers fixed
// to WGS-84, and a fallback for zone 0 that reads coordinates as pixels of the web-map tile
// system at level of detail 20.
//
// Zone convention of the wrappers: a positive zone is a northern-hemisphere zone, a negative
// one the same zone in the southern hemisphere, 0 no UTM zone.
#pragma once

struct Ellipsoid {
  int id;
  const char* ellipsoidName;
  double EquatorialRadius;     // metres
  double eccentricitySquared;
};

struct Dbl_Point {
  double x;
  double y;
};

// Index of WGS-84 in the ellipsoid table, the one the wrappers use.
constexpr int SFS_UTM_WGS84 = 23;
constexpr int SFS_UTM_ELLIPSOIDS = 24;

// Entry `id` of the ellipsoid table (index 0 is a placeholder); null for an unknown id.
const Ellipsoid* SFS_UTM_pEllipsoid(int id);

// Projects into zone ZoneNumber (not necessarily the position's own); writes the position's own
// zone and latitude band as "%d%c" into cUTMZoneActual (at least 5 characters). Returns 0.
int LLtoUTM(int ReferenceEllipsoid, double Lat, double Long, double* pUTMNorthing, double* pUTMEasting,
            int ZoneNumber, char* cUTMZoneActual);
void UTMtoLL(int ReferenceEllipsoid, double UTMNorthing, double UTMEasting, int iUTMZone, int NorthernHemisphere,
             double* pLat, double* pLong);
// Defined once for the unit, with the lake charts' geodesy (lakechart/cl_geo).
char UTMLetterDesignator(double Lat);

void ConvertUTMtoLatLonDouble(double dUtmX, double dUtmY, double* pdLat, double* pdLong, int iUTMZone);
// Zone 0 writes nothing: the outputs keep what they held.
void ConvertLatLontoUtmDouble(double dLat, double dLong, int iUTMZone, double* pdUtmX, double* pdUtmY);
// In: easting x, northing y; out: longitude x, latitude y.
void ConvertUTMtoLatLon(Dbl_Point* pPoint, int iUTMZone);
void PixelXYToLatLong(double pixelX, double pixelY, unsigned levelOfDetail, double* latitude, double* longitude);
