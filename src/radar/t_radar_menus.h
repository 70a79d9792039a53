// The radar menus: the hot menus of the radar view (160) and of the radar pane of view 57, the
// "Radar" entry of the "Accessories" tab with its sub-menus for the pulse and the CHIRP scanner,
// and the CHIRP scanner's two floating menus. Registered by the radar view task at run time; a
// menu edit is a write of the item the entry names.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"

// The titles of the rows that another task opens by name (the wireless remote opens a row as a
// single-centred menu): the menu task finds a row by its title table and a sub-menu by its
// own, so both sides name these tables. "Radar" is the sub-menu of "Accessories" and the CHIRP
// transmit selector of the hot menus.
namespace radar_menu_text {
typedef const char* const TABLE[DB_LANGUAGE_COUNT];
extern TABLE Radar, Range, Gain, STC, FTC, Interference_Rejection, Radar_Colors, Range_Rings, Timed_Transmit;
}  // namespace radar_menu_text

void T_RADAR_vSetupMenus(void);
void T_RADAR_vSetupChirpMenus(void);
void T_RADAR_vSetupEblVrmMenus(void);
void T_RADAR_vSetupAccessoryMenu(BOOLEAN bEnable);
void T_RADAR_vAddTuneMenu(void);
void T_RADAR_vAddMainBangSuppressionMenu(void);
void T_RADAR_vSetupChirpAccessoryMenu(BOOLEAN bEnable);
void T_RADAR_vSettingsEvivereMenu(void);
void T_RADAR_vPresentationEvivereMenu(void);
// "Park Antenna" in "Installation": removed, and registered again for model 10.
void T_RADAR_vParkAntennaMenu(U32 u32Model);
// "Sector Blanking" while no sector is set, "Clear Blank Sector" while one is.
void T_RADAR_vSectorMenus(BOOLEAN bSectorSet);
// "Ais Overlay" in "Radar", once AIS is connected and the position known.
void T_RADAR_vAisMenuCheck(BOOLEAN bAisConnected);
// The CHIRP "Radar" transmit selector of both hot menus (above standby) or its removal.
void T_RADAR_vChirpTransmitSelector(BOOLEAN bOn);
// The transmission entries: "Stop Radar Transmission" in both hot menus and "Accessories" while
// transmitting, else "Start Transmission" and "Start Timed Transmission" in both hot menus.
void T_RADAR_MENUS_vOfferTransmission(BOOLEAN bTransmitting);
// Forgets the menu marks (task start and tests).
void T_RADAR_MENUS_vReset(void);
BOOLEAN T_RADAR_MENUS_bInstallationSetup(void);

// The CHIRP wired adaptor's diagnostic actions (its messages belong to the CHIRP server).
void T_RADAR_vSetIpDHCP(void);
void T_RADAR_vSetIpStatic(void);
void T_RADAR_vReadNVM(void);
void T_RADAR_vWriteNVM_Yv(void);
void T_RADAR_vWriteNVM_RYM(void);
void T_RADAR_vTelnetToWiredAdaptor(void);
// The CHIRP server's telnet switch of the wired adaptor, its power-down and its connect request.
void T_RADAR_SERVER_CHIRP_vTelnet(BOOLEAN bAllow);
void T_RADAR_SERVER_CHIRP_vPowerDownRadar(void);
void T_RADAR_SERVER_CHIRP_vConnectToRadar(void);
