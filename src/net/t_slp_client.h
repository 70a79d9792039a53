// The SLP client task (49 "SLPCLIENTTASK", mailbox 55 in "TSLC"): on a one-second tick it
// registers this unit's services with their attribute lists and refreshes them, discovers the
// services of every unit into the global service directory (one search a tick), watches the
// units that may use this unit's streams, and follows the network going down and up.
#pragma once

#include "core/net/gmsg.h"
#include "core/service/l_mbox.h"
#include "core/service/l_timer.h"
#include "base/types.h"
#include "core/net/u_service.h"
#include "core/net/u_service_directory.h"

// The service types: registered name, searched type and port share an index.
enum MyServiceTypes : U32 {
  SERVICE_SONAR_2D = 0,
  SERVICE_SONAR_DI = 1,
  SERVICE_SONAR_SI = 2,
  SERVICE_SONAR_360 = 3,
  SERVICE_GPS = 4,
  SERVICE_TEMPERATURE = 5,
  SERVICE_NAVIGATION = 6,
  SERVICE_CLIENT = 7,
  SERVICE_RADAR_MASTER = 8,
  SERVICE_BRASK_MASTER = 9,
  SERVICE_TYPE_COUNT = 10,
};
extern const char* const serviceNames[SERVICE_TYPE_COUNT];
extern const char* const serviceNamesFull[SERVICE_TYPE_COUNT];
extern const U32 servicePorts[SERVICE_TYPE_COUNT];

constexpr U32 SLP_CLIENT_MONITOR_SIZE = 10;
constexpr U32 SLP_CLIENT_MONITOR_TRACKED = 9;
constexpr U32 SLP_CLIENT_MONITOR_TIMEOUT_MS = 40000;
constexpr U32 SLP_NETWORK_DOWN_MS = 40000;
constexpr U32 SLP_REFRESH_MS = 15000;

struct CLIENT_MONITOR_TYPE {
  GMSG_ADDRESS gaClientAddress;
  BOOLEAN bActive;
  U32 u32LastUpdatedTime;
};

// To the navigation task: register with (TRUE) or leave (FALSE) a peer's navigation sharing.
struct NETWORK_REGISTER_4DATA_MESSAGE {
  GENERIC_MESSAGE header;  // CMD_ID_NETWORK_REGISTER_4DATA
  BOOLEAN bRegister;
  U32 ip;
  U32 port;
  U32 userData;
  U32 userDataLocal;
};

enum FSMStatesType : U32 { STATE_ALLOCATE_DIRECTORY = 0, STATE_SEARCH = 1, STATE_FINISH = 2 };

void T_SLP_CLIENT_vMain(void);
// Start steps 1-8; FALSE when the task ended itself (ice fishing).
BOOLEAN T_SLP_CLIENT_bStart(void);
// One poll tick.
void T_SLP_CLIENT_vTick(void);
// One message of mailbox 55 (finished with H_MEMORY_vDumpMail).
void T_SLP_CLIENT_vHandleMessage(GENERIC_MESSAGE* pMessage);
// TRUE once CMD_ID_SHUTDOWN was handled: from then on mail is only disposed of.
BOOLEAN T_SLP_CLIENT_bShutDown(void);

// One step of the discovery state machine; TRUE resets it (network down).
void T_SLP_CLIENT_updateServicesFSM(BOOLEAN bReset);
FSMStatesType T_SLP_CLIENT_eDiscoveryState(void);
// A registration pass; TRUE when every registration succeeded.
BOOLEAN T_SLP_CLIENT_registerAllServices(void);
// Withdraws the ten service types for "base" and "aux"; the last withdrawal's result.
BOOLEAN T_SLP_CLIENT_unregisterAllServices(void);
// The client monitor.
void T_SLP_CLIENT_vUpdateClients(void);
// This unit's network model number.
U32 T_SLP_CLIENT_u32GetDeviceModelNameEnum(void);
// The attribute list of a service ("client" or "navigation"), built as registered.
void T_SLP_CLIENT_vClientAttributes(char* pcOut, U32 u32Size);

// State for the host view and tests.
BOOLEAN T_SLP_CLIENT_bNetworkIsUp(void);
BOOLEAN T_SLP_CLIENT_bNavigationSharingEnabled(void);
BOOLEAN T_SLP_CLIENT_bServicesRegistered(void);
const CLIENT_MONITOR_TYPE* T_SLP_CLIENT_pClientMonitor(void);
// The local-availability flags of the nine selectable sources (2D, DI, SI, 360, GPS, T1-T4).
BOOLEAN T_SLP_CLIENT_bLocalSourceIsAvailable(U32 u32Index);
void T_SLP_CLIENT_vReset(void);
// The network's state and navigation sharing as a run of the task leaves them, and the local
// availability of a selectable source as its tick finds it (tests).
void T_SLP_CLIENT_vSetNetworkState(BOOLEAN bUp, BOOLEAN bNavigationSharing);
void T_SLP_CLIENT_vSetLocalSourceAvailable(U32 u32Index, BOOLEAN bAvailable);
