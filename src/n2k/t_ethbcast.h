// The NMEA 2000 gateway intake, task 57 "ETHBCASTTASK". In the normal run and while updating it
// receives the gateway's datagrams on UDP port 60000, checks them, keeps the fuel-tank, fuel-rate
// and trip totals and hands every record to the source lists and the value store; the chosen
// NMEA 2000 GPS goes on into the position path. In the simulator and point-of-sale run states it
// steps a built-in table of values every 100 ms through the same source and value path instead.
#pragma once

#include "base/types.h"
#include "n2k/n2k_datagram.h"

// The run states the task acts on ("CCST").
constexpr U32 N2K_RUN_NORMAL = 3;
constexpr U32 N2K_RUN_SIMULATOR = 4;
constexpr U32 N2K_RUN_POINT_OF_SALE = 6;
constexpr U32 N2K_RUN_UPDATING = 12;
constexpr U32 N2K_POLL_MS = 500;
constexpr U32 N2K_SIMULATION_TICK_MS = 100;
// A tank or engine whose last level or rate is older than this leaves the fuel tables.
constexpr U32 N2K_FUEL_STALE_MS = 5000;
// The trip settings are continued from their stored values only after this run time.
constexpr U32 N2K_TRIP_READBACK_MS = 30000;
constexpr U32 N2K_FUEL_ENTRIES = 3;

enum N2K_MODE : U32 { N2K_MODE_WAITING = 0, N2K_MODE_GATEWAY, N2K_MODE_SIMULATION };

void T_ETHBCAST_vMain(void);
// The mode of a run state: gateway for 3 and 12, simulation for 4 and 6, else waiting.
N2K_MODE T_ETHBCAST_eModeOf(U32 u32RunState);
// The start of a mode: "CSIM", the task's start time, "FCTC" 0.0; gateway mode also clears the
// fuel tables and the trip state.
void T_ETHBCAST_vEnterMode(N2K_MODE eMode);

// One received datagram of u32Length bytes: checked and, when valid, dispatched.
N2K_VERDICT T_ETHBCAST_eHandleDatagram(const U8* pu8Bytes, U32 u32Length);
// A checked record: heartbeat, fuel steps, sources and values, GPS steps, data refresh.
void T_ETHBCAST_vDispatch(const ETH_SINGLE_DATA_ITEM_PACKET* pRecord);

// One pass of the gateway loop: waits for the address, opens the broadcast socket and the
// receive socket on the gateway port, receives until a receive fails, closes both and pauses.
void T_ETHBCAST_vGatewayPass(void);
// Receive failures (and failed socket or bind set-ups) so far, and receive sockets opened.
U32 T_ETHBCAST_u32ReceiveFailures(void);
U32 T_ETHBCAST_u32ReceiveSocketsOpened(void);
// The gateway port the receive socket binds (tests bind one of their own); 0: 60000.
void T_ETHBCAST_vSetPort(U16 u16Port);

// Sends u32Length bytes as one datagram to the directed broadcast address of the unit's
// interface on u16Port; FALSE without data, length or a ready broadcast socket.
BOOLEAN T_ETHBCAST_bBroadcastData(const U8* pData, U32 u32Length, U16 u16Port);
// Trip fuel and distance to 0, and "SFUT", "SFDT" 0.
void T_ETHBCAST_vResetTripFuel(void);

// The simulation: TRUE once the first tick ran; the map emptied so the next first tick
// registers the table again; one 100 ms step.
BOOLEAN T_SIMULATION_bGetSimulationMode(void);
void T_SIMULATION_vClearIDMAP(void);
void T_SIMULATION_vTick(void);
// The simulation table: 105 rows, the last (333) never stepped.
struct DATAID_TABLE {
  U32 dataid;
  float step;
  float start;
  float end;
  U32 datatype;
  char name[64];
  U16 interval;
};
constexpr U32 N2K_SIMULATION_ROWS = 105;
extern const DATAID_TABLE data_id_setting[N2K_SIMULATION_ROWS];

// The gateway GPS devices and the NMEA 2000 position (u_nmea_adaptor and t_ethbcast_gps).
constexpr U32 N2K_GPS_DEVICES = 10;
constexpr U32 N2K_GPS_SILENT_MS = 5000;
void T_ETHBCAST_vAddGPSinfo(char acText[64], U32 u32Number, U8 u8Index);
void T_ETHBCAST_vSwtichGPS(void);
void T_ETHBCAST_vRestoreDefault(void);
BOOLEAN T_ETHBCAST_bFetctNMEA2kPosition(float* pfLat, float* pfLon);
// The GPS steps of one gateway record (after its source and value steps).
void T_ETHBCAST_vGpsRecord(U32 dataId, U32 dataType, U32 u32Value, const char acSource[64]);
void T_ETHBCAST_vSetPosition(double dLat, double dLon);
POSITION T_ETHBCAST_GetPosition(void);
// The devices known and the chosen one (10: none) with its text.
U32 T_ETHBCAST_u32GpsCount(void);
U32 T_ETHBCAST_u32SelectedGps(void);
void T_ETHBCAST_vSelectedGpsName(char acText[64]);
