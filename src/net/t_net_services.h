// What the networking tasks use of their neighbours, under their final names and signatures:
// the ping task and the transducer table (sonar), the temperature and NMEA tasks
// (instruments), the NMEA 2000 gateway (n2k), and the parts of networking itself that are not
// in this build (the source lists, the source setup menu, the connection manager and the
// directory's source updates). Until an area lands its functions live in
// src/pending/<area>.cpp.
#pragma once

#include "core/types.h"
#include "core/u_service_directory.h"

// ---- Sonar

// Takes a sonar kind (0-3) from this unit's transducer; FALSE when it does not offer it.
BOOLEAN T_N_PING_vSwitchToLocalSonar(U32 u32Kind);
// Tells the ping task which client was lost (0: none).
void T_N_PING_vSetClientLost(U32 u32Address);
// TRUE while a peer takes this unit's 2D stream.
BOOLEAN T_N_PING_bActiveClients(void);
void T_N_PING_vReset2DAdvClients(void);
// The sonar kinds of a transducer: bit 0 2D, bit 1 DI, bit 2 SI, bit 3 360.
U32 S_TRANSDUCER_u32GetSonarSources(U8 u8Transducer);
// The transducer's beam bits of one kind.
U32 S_TRANSDUCER_u32GetBeamsForTransducerAndSource(U8 u8Transducer, U32 u32Kind);
// The beam bits this model supports.
U32 S_TRANSDUCER_u32GetBeamsSupportedByModel(void);

// ---- Instruments

// SENSOR_TRANSDUCER 0, SENSOR_PADDLEWHEEL 1.
BOOLEAN T_TEMP_bIsSensorPresent(int nSensor);
U32 T_NMEA_u32GetExternalIPFI(void);
U32 T_NMEA_u32GetInternalIPFI(void);
U32 T_NMEA_u32GetExternalDataTimeout(void);

// ---- NMEA 2000 gateway

void T_ETHBCAST_vRestoreDefault(void);

// ---- Networking parts not in this build

// Network data-source lists.
void T_ETHERNET_vUpdateDisplayStrings(void);
void T_ETHERNET_vSetupLocalSonarSources(void);
void T_ETHERNET_vSetupLocalTempSources(void);
void T_ETHERNET_vSetupLocalGPSSources(void);
void T_ETHERNET_vSetDefaultTemp(U8 u8Tab);
void T_ETHERNET_vSetDefaultGPS(void);
void T_ETHERNET_vRemoveAllNetSources(void);
BOOLEAN T_ETHERNET_bSetNetSource(U32 eKind, U32 u32TempSlot, U32 u32UniqueId, U32 u32Col3, BOOLEAN bSave);
// The unit-name editor (menu action of the unit-name item).
void T_ETHERNET_vUnitNameSetup(void);
// The network source setup menu.
void T_ETHERNET_vNetworkSourceSetup(void);
void T_ETHERNET_vUpdateNetworkSourceTabs(void);
// Connections of the selectable sources.
void T_SLP_CLIENT_vReinitializeSelectorServiceMap(void);
BOOLEAN T_SLP_CLIENT_bManageNetworkConnection(U32 u32MapIndex);
void T_SLP_CLIENT_vCheckForPeersAndWarn(void);
BOOLEAN T_SLP_CLIENT_bIsRadarMaster(void);
// Source lists from the directory.
void T_SLP_CLIENT_vUpdateMenus(ServiceDirectoryType* pDirectory, BOOLEAN bAdded);
void T_SLP_CLIENT_vUpdateNavigationSharing(ServiceDirectoryType* pDirectory, BOOLEAN bJoin);
