// The GPS diagnostic view: time, position, source and fix type, a sky plot of the satellites
// with their signal strengths and non-overlapping labels, course, speed, signal averages,
// position error, HDOP and the two card slots. Every frame re-reads the items; nothing is kept
// between frames.
#pragma once

#include <cstddef>

#include "gfx/view/u_view.h"
#include "instruments/nmea/t_nmea_types.h"

constexpr int NMEA_DIAG_MAX_SATS = 20;

struct SAT_INFO {
  U8 nSatNum;
  U8 nElevation;
  U16 nAzimuth;
  U8 nSNR;
  BOOLEAN bUsed;
  U16 nAngle;  // the angle of its label around the plot
};

// The satellites of one frame, in azimuth order, and the two signal averages.
struct NMEA_DIAG_SKY {
  SAT_INFO aSats[NMEA_DIAG_MAX_SATS];
  int nSats;
  U32 u32Top4;
  U32 u32AverageCno;
};

// The layer draw callback of the view.
void T_NMEA_vDrawDiagnosticView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER pSpec);

// The satellite list from the packed channel values of the two systems (0: empty channel),
// with its averages; the first system's values count with any nonzero signal, the second's
// when used in the fix.
void T_NMEA_vGatherSatellites(const U32* pu32First, int nFirst, const U32* pu32Second, int nSecond, NMEA_DIAG_SKY* pSky);
// The same from the satellite items "ISA1".."ISAK" and "ISB1".."ISBK" (missing or invalid
// items are empty channels).
void T_NMEA_vGatherSatelliteItems(NMEA_DIAG_SKY* pSky);
// Offsets from the plot's centre (y up) of a satellite mark and of a label at an angle.
void T_NMEA_vSatelliteOffset(U8 u8Elevation, U16 u16Azimuth, S32* pnX, S32* pnY);
void T_NMEA_vLabelOffset(U16 u16Angle, S32* pnX, S32* pnY);
// The highest angle a label may take when the next label sits at a, and the lowest when the
// previous one does (labels 87 x 25 pixels may not touch).
U16 T_NMEA_u16LowerLabelLimit(U16 u16Angle);
U16 T_NMEA_u16UpperLabelLimit(U16 u16Angle);
// Label angles of the satellites (in azimuth order): spread evenly, then pulled towards each
// satellite's azimuth as far as their neighbours allow.
void T_NMEA_vPlaceLabels(SAT_INFO* pSats, int nSats);
// "free/total" of a card in the unit that suits its size.
void T_NMEA_vFormatCardSpace(U32 u32TotalKB, U32 u32FreeKB, char* pcText, size_t nSize);
// The source text of a "CGPS" value.
const char* T_NMEA_pcDiagSourceText(U32 u32Source, BOOLEAN bNmea2kSelected);
// The in-line test's average signal of one satellite (see the source for the codes above 995).
U32 T_NMEA_u32GetAvgCnoValues(U8 u8SatNum);
