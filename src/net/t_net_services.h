// What the networking tasks use of their neighbours, under their final names and signatures:
// the ping task and the transducer table (sonar), the temperature and NMEA tasks
// (instruments), the NMEA 2000 gateway (n2k).
#pragma once

#include "base/types.h"
#include "core/net/u_service_directory.h"
#include "instruments/nmea/t_nmea_gps.h"
#include "sonar/frontend/s_transducer.h"

// ---- Sonar

// Takes a sonar kind (0-3) from this unit's transducer; FALSE when it does not offer it.
BOOLEAN T_N_PING_vSwitchToLocalSonar(U32 u32Kind);
// Tells the ping task which client was lost (0: none).
void T_N_PING_vSetClientLost(U32 u32Address);
// TRUE while a peer takes this unit's 2D stream.
BOOLEAN T_N_PING_bActiveClients(void);
void T_N_PING_vReset2DAdvClients(void);
// Takes a sonar kind from another unit (id bits 23-0).
void T_N_PING_vSwitchToNetworkSonar(U32 u32Kind, U32 u32Transducer, U32 u32UniqueId);
// Re-reads "YST2" and switches the composite down-looking imaging mode.
void T_N_HISTORY_vSetCompositeDIMode(void);

// Refreshes the CHIRP configuration menu after a peer's transducer was looked up.
void S_TRANSDUCER_vUpdateChirpConfigMenu(void);

// ---- Instruments

// SENSOR_TRANSDUCER 0, SENSOR_PADDLEWHEEL 1.
BOOLEAN T_TEMP_bIsSensorPresent(int nSensor);

// ---- Navigation

// The next / previous character of a language's name alphabet.
char T_NAV_cNextCharInAlphabet(U32 u32Language, char c);
char T_NAV_cPrevCharInAlphabet(U32 u32Language, char c);

// Switches the 360 sonar displays on (TRUE) or off (FALSE).
void T_NAV_vEnableSonar360Displays(BOOLEAN bEnable);

// ---- NMEA 2000 gateway

void T_ETHBCAST_vRestoreDefault(void);
void T_ETHBCAST_vAddGPSinfo(char acText[64], U32 u32Number, U8 u8Index);
void T_ETHBCAST_vSwtichGPS(void);
void NMEA2kSource_vSelectNMEA2kGPS(char acText[64], BOOLEAN bSave);
// The position source's devices and source types of the NMEA adaptor.
constexpr U32 NMEA0183_GPS_DEVICE = 0;
constexpr U32 EXTERNAL_NMEA0183_DEVICE = 0;
void U_NMEA_Adaptor_vRegisterToNMEA2kView(U32 u32Device, U32 u32SourceType);
void U_NMEA_Adaptor_vUnregisterToNMEA2kView(U32 u32Device);

// ---- Trolling motor (accessories)

// Asks the trolling-motor task to tell the motor of that model code that an update waits on
// the TCP port; FALSE when nothing was asked.
BOOLEAN U_VECTRO_bRequestSwUpdate(U32 u32Model, U32 u32Port);
// Asks the trolling-motor task to query the controller's and/or the remote's versions.
void U_VECTRO_vQuerySoftwareVersions(BOOLEAN bController, BOOLEAN bRemote);
// The versions the controller and the hand remote reported (0: none yet).
U16 T_VECTRO_u16GetVersion(void);
U16 T_VECTRO_u16GetRemoteSwVersion(void);
// The motor link runs the built-in simulated motor (which takes no update).
BOOLEAN T_VECTRO_bIsSimulated(void);

// ---- Radar

// The radar's address (16) and MAC (18) texts for a radar model code; FALSE (texts cleared)
// for codes without a radar server.
BOOLEAN U_RADAR_bRadarIpAndMacAddress(U32 u32Model, char* pcIP, char* pcMac);
