// NMEA 0183 output on the external port: once a second, after the port-scan period, the
// unit's position, speed, heading, depth, water temperature and route progress go out as
// NMEA sentences in a fixed rotation, each with its checksum.
#pragma once

#include <cstddef>

#include "instruments/nmea/t_nmea_types.h"

constexpr size_t NMEA_OUT_NAME_SIZE = 13;  // twelve characters and the terminator

// The values of one output cycle, filled at its start.
struct NMEA_OUT_DATA {
  BOOLEAN bNMEAOutEnabled;
  BOOLEAN bGPSOutEnabled;
  BOOLEAN bGPSValid;
  char sPosition[26];
  char sTime[8];
  char sDate[8];
  U32 nFixIndicator;
  float fHeading;
  float fMagneticVariation;
  float fSpeed;
  S32 nLocalTimeZone;
  BOOLEAN bNavOutEnabled;
  BOOLEAN bNavValid;
  BOOLEAN bACE;
  BOOLEAN bPPD;
  char sOrigName[NMEA_OUT_NAME_SIZE];
  char sDestName[NMEA_OUT_NAME_SIZE];
  char sDestPosition[26];
  float fTRK;
  float fBRG;
  float fXTE;
  float fDTG;
  float fDCV;
  BOOLEAN bDepthValid;
  float fDepth;
  float fDepthOffset;
  BOOLEAN bTempValid;
  float fTemp;
  float fHeadingTrue;
  float fMagneticSensorHeading;
};

// One output cycle (the task's timer calls it every second tick once the scan period is over).
void T_NMEA_vHandleTransmit(void);
// One route sentence each (nothing while route output is off).
void T_NMEA_vTransmitBWR(NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitAPB(NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitRMB(NMEA_OUT_DATA* pData);
// The rotation back at its first step (tests; the unit never resets it).
void T_NMEA_vResetOutput(void);
