// NMEA 0183 output on the external port: once a second, after the port-scan period, the
// unit's position, speed, heading, depth, water temperature and route progress go out as
// NMEA sentences in a fixed rotation, each with its checksum.
#pragma once

#include "instruments/t_nmea_types.h"

// One output cycle (the task's timer calls it every second tick once the scan period is over).
void T_NMEA_vHandleTransmit(void);
