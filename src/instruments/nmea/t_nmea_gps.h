// GPS position, speed, course, date, time and satellite values of the NMEA task: the fields of
// RMC, GGA and GSV sentences become data-store items, and other tasks ask about the GPS ports.
#pragma once

#include "core/store/h_database.h"
#include "instruments/nmea/t_nmea_types.h"

// Reads latitude, N/S, longitude, E/W at the cursor (advancing it over the four fields) and
// publishes the position; the degrees go through the out pointers when given. FALSE (nothing
// written) for a missing or bad hemisphere or a position the Mercator conversion refuses.
BOOLEAN T_NMEA_bParseLatLon(char** ppCursor, U32 ePriority, double* pdLat, double* pdLon);
// Publishes a WGS 84 position in degrees: "ILAT"/"ILON" (Mercator metres), "SLAT"/"SLON",
// "IMGV", and with "SDTM" readable "ILTD"/"ILND" and "IPOS" in that datum. FALSE when the
// Mercator conversion refuses it. "IPOS" points to a record held per writer: the NMEA task's
// own, and one for every other caller (the trolling-motor link).
BOOLEAN T_NMEA_bUpdateLatLon(const POSITION* pPosition, U32 u32Time, U32 ePriority);
// The magnetic variation (degrees, east positive) at a WGS 84 position and time, as "IMGV"
// carries it: the field model's value, computed again when the date changes or the position
// moved far enough for it to differ by 0.01 degrees (less where the field is weak), else the
// value of the last computation.
float T_NMEA_fMagneticVariation(double dLat, double dLon, U32 u32Time);
// How often the field model was computed since the reset (tests).
U32 T_NMEA_u32MagneticVariationsComputed(void);
// The fields of an RMC sentence after its name.
void T_NMEA_vParseRMC(char* pcFields, NMEA_PORT_INFO* pNMEAPortInfo);
// One satellite block of a GSV sentence at the cursor into channel 1-20 of the GPS or GLONASS
// channel items.
void T_NMEA_vParseSatelliteDetails(char** ppCursor, int nChannel, NMEA_PORT_INFO* pNMEAPortInfo, BOOLEAN bGlonass);
// The packed word of one satellite (0 for an invalid one); bit 31 when it is in the list.
U32 T_NMEA_u32SatelliteWord(S32 s32Number, S32 s32Elevation, S32 s32Azimuth, S32 s32SNR, const int* pnSatsInUse);
// The channel item of channel 1-20 ("ISA1".."ISA9", "ISAA".."ISAK"; "ISB…" for GLONASS), 0
// outside.
FOURCHARID T_NMEA_fcidSatelliteChannel(int nChannel, BOOLEAN bGlonass);
float T_NMEA_fUpdateHeading(BOOLEAN bCourseValid, float fCourse, float fSpeed, U32 ePriority);

U32 T_NMEA_u32GetInternalIPFI(void);
U32 T_NMEA_u32GetExternalIPFI(void);
U32 T_NMEA_u32GetGPSType(BOOLEAN bExternal);
U32 T_NMEA_u32GetExternalDataTimeout(void);

DB_TEXT_TABLE T_NMEA_pGPSSource(void);
DB_TEXT_TABLE T_NMEA_pFixType(void);
DB_TEXT_TABLE T_NMEA_pFixTypeFromEnum(U32 u32FixQuality);
enum GPSFixType : U32 {
  GPS_FIXTYPE_UNKNOWN = 0,
  GPS_FIXTYPE_NONE = 1,
  GPS_FIXTYPE_2D = 2,
  GPS_FIXTYPE_3D = 3,
  GPS_FIXTYPE_ENHANCED = 4,
};
GPSFixType T_NMEA_pFixTypeEnum(void);

// The in-line test's satellite table: the last 10 SNR readings per channel of the internal
// receiver.
struct GPS_TEST_DATA {
  U8 satNum;
  U8 nextSatIndex;
  U8 satData[10];
};
constexpr int GPS_TEST_CHANNELS = 20;
const GPS_TEST_DATA* T_NMEA_pSatelliteTestData(void);

// The per-source speed rings (7 internal, 6 external, 4 network; null for others) and their
// sample counts, for tests and the averaging rule of the parser.
const float* T_NMEA_pSpeedRing(GPS_SOURCE_ID eSource, U32* pu32Count);

// Back to the start state (tests).
void T_NMEA_vResetGps(void);

// The constant "STDB" carries.
constexpr U32 T_NMEA_STDB = 1213461000;

namespace nmea_gps_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
extern TABLE No_Fix, Fix, Enhanced, Fix_2D, Fix_3D, Unknown, Ethernet_GPS, External_GPS, Internal_GPS, NMEA2K_GPS,
    Auto;
}  // namespace nmea_gps_text

// The field at the cursor, terminated in place at its comma; the cursor moves to the next
// field, or becomes null when no comma followed. Null when the cursor is null (no field left).
char* T_NMEA_pcNextField(char** ppCursor);
// A number of a field: 0 for text that is not a number (reading stops at "*").
double T_NMEA_dNumber(const char* pcField);
// TRUE when the field begins with a number (its value through pdValue).
BOOLEAN T_NMEA_bNumber(const char* pcField, double* pdValue);
