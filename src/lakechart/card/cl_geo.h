// Fixed-point trigonometry (8 fraction bits, 804 standing for pi), plane geometry helpers and
// the conversion between latitude/longitude and UTM with a Newton refinement of the inverse.
#pragma once

#include "base/types.h"

constexpr int CL_WGS84 = 23;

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

int LLtoUTM(int ellipsoid, double latitude, double longitude, double* northing, double* easting, int zone,
            char zoneText[8], long hemisphere);
void UTMtoLL(int ellipsoid, double northing, double easting, int zone, long hemisphere, double* latitude,
             double* longitude);
char UTMLetterDesignator(double latitude);
