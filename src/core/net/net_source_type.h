// The kinds of network data source. The first four are the sonar sources every per-source
// array of the sonar is indexed by; masks use bit n for source n.
#pragma once

#include "base/types.h"

enum NET_SOURCE_TYPE : U32 {
  SONAR_SOURCE_2D = 0,
  SONAR_SOURCE_DI = 1,
  SONAR_SOURCE_SI = 2,
  SONAR_SOURCE_360 = 3,
  TEMP_SOURCE = 4,
  GPS_SOURCE = 5,
  STATUS_SOURCE = 6,
  RADAR_SOURCE = 7,
  SONAR_SOURCE_CHIRP = 8,
  SONAR_SOURCE_CHIRP_DI = 9,
  SONAR_SOURCE_CHIRP_SI = 10,
  INVALID_SOURCE = 11,
};
