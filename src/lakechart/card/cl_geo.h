// Fixed-point trigonometry (8 fraction bits, 804 standing for pi), plane geometry helpers and
// the conversion between latitude/longitude and UTM with a Newton refinement of the inverse.
#pragma once

#include "base/types.h"

constexpr int CL_WGS84 = 23;

// A point in doubles: longitude and latitude in degrees, or easting and northing in metres.
struct DPOINT {
  double x;
  double y;
};
struct CL_POINT;

extern const S32 m_sinTable[512];
S32 FxSin(S32 a);
S32 FxCos(S32 a);
S32 FxSqrt(U32 a);
int ININT(double x);
int iSign(const double* p);
// Degrees to fixed-point radians: (degrees x 256 / 180) x 804 / 256.
S32 ClFxAngle(int degrees);

double BTWNTWOPI(double a);
double LTWOPI(double a);
double DeltaAZ(double a, double b);
double LDIST(double x1, double y1, double x2, double y2);
double LGETAZ(double x1, double y1, double x2, double y2);
int GetAZMInDegrees(double x1, double y1, double x2, double y2);
double distpd(const DPOINT* p, const DPOINT* q);
double distp(S32 x1, S32 y1, S32 x2, S32 y2);
double getazm(S32 x1, S32 y1, S32 x2, S32 y2);
double getazmd(const DPOINT* p, const DPOINT* q);
// The point at a distance along an angle (radians from +x, counter-clockwise); the int form
// rounds each coordinate half away from zero.
void inewpt(CL_POINT* out, S32 x, S32 y, int ignored, double angle, double distance);
void dnewpt(DPOINT* out, const DPOINT* p, double angle, double distance);

int LLtoUTM(int ellipsoid, double latitude, double longitude, double* northing, double* easting, int zone,
            char zoneText[8], long hemisphere);
void UTMtoLL(int ellipsoid, double northing, double easting, int zone, long hemisphere, double* latitude,
             double* longitude);
char UTMLetterDesignator(double latitude);

// WGS 84 forms over a point: (longitude, latitude) in place to (easting, northing) of the zone,
// and back. zoneText receives the zone and band the point lies in (may be null).
int ConvertLatLontoUTM(DPOINT* point, int zone, char zoneText[8], long hemisphere);
void ConvertUTMtoLatLon(DPOINT* point, int zone, long hemisphere);
// UTM in the given zone; *zoneNumber is the zone the point lies in.
int Convert_Geodetic_To_UTM(double latitude, double longitude, int zone, int* zoneNumber, int ignored,
                            double* easting, double* northing, long hemisphere);
// Applies the card's local grid correction ("LLTRAN.txt" in the card folder) to a point. The
// last cell read stays in memory; reload forces a read of the file. Points outside the file's
// cells, or with no file, are left unchanged.
void ConvertUTMtoLatLon_grid(DPOINT* point, int reload);
// Forgets the cell held in memory (a new card).
void ClGridCorrectionReset(void);
