// The heading sensor on the external port (an electronic compass with pitch and roll): the
// "$DUVO" commands the unit sends it, the hard-iron calibration started and stopped from the
// menu, and the heading-offset and heading-line menus that appear with it.
#pragma once

#include "core/service/l_mbox.h"
#include "instruments/nmea/t_nmea_types.h"

enum COMPASS_MSG_TYPE : S32 { HDG_MSG = 1, PNR_MSG = 2 };

// Requests from any task, handled on the NMEA task's thread.
void T_NMEA_vSetCompassMode(COMPASS_MODE eMode);
void T_NMEA_vSetCompassBaudRate(COMPASS_BAUD eBaud);
void T_NMEA_vSetCompassMsgRate(COMPASS_MSG_TYPE eType, S8 s8RateHz);
void T_NMEA_vRunCompassTest(COMPASS_TEST eTest);
// The NMEA task's handling of one of the CMD_ID_COMPASS_* commands; values out of range send
// nothing.
void T_NMEA_vHandleCompassCommand(CMD_ID eCmd, S32 s32CompassCmd);
// Menu callbacks of the calibration entry on the "Accessories" tab.
void T_NMEA_vCompassCalibrationStart(void);
void T_NMEA_vCompassCalibrationStop(void);
// Adds or removes the heading menus: wanted while a sensor is identified or the trolling motor
// reports heading ("IPCD").
void T_NMEA_vUpdateNavCompassMenus(void);
// The parser found the sensor's pitch-and-roll sentence for the first time.
void T_NMEA_vCompassIdentified(void);
BOOLEAN T_NMEA_bCompassIdentified(void);
void T_NMEA_vSetCompassIdentified(BOOLEAN bIdentified);
// The sensor was lost: its menus go unless the trolling motor still reports heading.
void T_NMEA_vCompassLost(void);
BOOLEAN T_NMEA_bCompassMenusOn(void);
// Start values (tests and the task's reset).
void T_NMEA_vResetCompass(void);
