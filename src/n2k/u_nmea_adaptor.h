// The NMEA 2000 GPS adaptor: forwards the chosen gateway GPS's values to the NMEA task
// (CMD_ID_NMEA2K_MESSAGE to M_NMEA), keeps the satellite table of the satellite status and
// signal records, and builds the satellite texts the NMEA task reads like a receiver's.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"

constexpr U32 N2K_SATELLITES = 64;         // 0-31 GNSS 1-32, 32-63 WAAS 1-32
constexpr U32 N2K_SATELLITES_LISTED = 20;
constexpr U32 N2K_SATELLITES_USED = 12;
constexpr U32 N2K_SATELLITE_SEEN_MS = 5000;
constexpr U32 N2K_SATELLITE_TEXTS_MS = 1500;
constexpr U32 N2K_SATELLITE_TEXT_SIZE = 100;  // each caller buffer

// The serial receiver is the position source again (the NMEA 2000 GPS inactive).
void U_NMEA_Adaptor_vRegisterToNMEA2kView(U32 u32Device, U32 u32SourceType);
// The NMEA 2000 GPS becomes the position source; the satellite table is cleared.
void U_NMEA_Adaptor_vUnregisterToNMEA2kView(U32 u32Device);
BOOLEAN U_NMEA_Adaptor_bNMEA2kGPSSelected(void);
// bToNMEA2k TRUE: the value goes to the NMEA 2000 views (GUI_UpdateData). FALSE: one record
// of the chosen gateway GPS is forwarded to the NMEA task or enters the satellite table.
void U_NMEA_Adaptor_vDataAdapt(BOOLEAN bToNMEA2k, U32 TargetDI, FOURCHARID TargetFcid, U32* pu32RawData, U32 dtype,
                               const char* pCSourceInfo);
// Builds the GSA and up to five GSV texts (buffers of 100 bytes) from the satellites seen in the
// last 5000 ms; FALSE within 1500 ms of the last build or when none was seen.
BOOLEAN U_NMEA_Adaptor_bFetchSatellites(char* pGSA, char* pGSV1, char* pGSV2, char* pGSV3, char* pGSV4, char* pGSV5);
// The satellite entry as stored (for tests and the fuzz target): FALSE for an index above 63.
struct N2K_SATELLITE_VIEW {
  U8 u8Azimuth, u8SNR, u8Elevation;
  BOOLEAN bUsed, bSearched;
};
BOOLEAN U_NMEA_Adaptor_bSatellite(U32 u32Index, N2K_SATELLITE_VIEW* pView);

// The NMEA 2000 views' intake of a serial receiver's values: nothing to do in this build's
// views, which read the value store.
void GUI_UpdateData(FOURCHARID fcid, U32* pu32Value);
