// The connected-devices survey of the SLP client unit: lists the equipment on the unit's
// Ethernet (other head units and network accessories from their "client" services, the
// trolling motor, the NMEA 2000 gateway, the radar), asks every listed head unit's item server
// for its version, serial number, voltage, running time and sensors, and hands the values to a
// device-information view as display texts.
//
// The list keeps at most 40 devices; entries are never removed (a device gone stays with
// bAlive FALSE). The survey runs on its caller's thread and waits 300 ms after each item
// request (about 4 s per head unit); the answers are stored by the item-server task. The list
// sits under its own lock, taken for each step and never across a wait.
#pragma once

#include "core/store/h_database.h"
#include "core/slp/slp.h"
#include "base/types.h"

enum NET_DEVICE_TYPE : U32 { DEVICE_UNKNOWN = 0, DEVICE_CONTROL_HEAD = 1, DEVICE_ACCESSORY = 2 };

constexpr U32 NET_DEVICE_MAX = 40;
constexpr U32 NET_DEVICE_WAIT_MS = 300;

struct NET_DEVICE_INFO_FOR_BT {
  char cModel[128];   // "UNKNOWN", the model name, "Orbiview", "ethernet switch", "Vectro", ...
  char cSerial[32];
  char cMAC[20];      // the key of the list
  char cIP[20];
  char cUnitName[24];
  U32 u32UnitModel;   // "unitmodel", or "m2" when that is 70
  U32 u32IPAddress;   // first dotted number in the highest byte
  U32 u32SoftwareVersion;  // thousandths ("SFVR")
  U32 u32SEDU, u32SEIU, u32SENU;
  float fVolt;        // "IVLT"
  U32 u32Time;        // hours ("SAGE" / 3600)
  NET_DEVICE_TYPE eDeviceType;
  BOOLEAN bFound;     // seen by the current survey
  BOOLEAN bAlive;     // seen by the last finished survey
  BOOLEAN bHasTemp, bHasSpeed, bBTRemote, bBTRemoteDongle;
  U32 u32GPSInternal;  // "IPFI"
  U32 u32GPSExternal;  // "GPSC"
};

// Runs the survey (blocks its caller, see above).
void T_SLP_CLIENT_vFindConnectedDevices(void);
// One answer of a peer's item server (address first number highest).
void T_SLP_CLIENT_vSetRemoteDeviceInfo(FOURCHARID fcid, U32 u32IP, U32 u32Value);

U32 T_SLP_CLIENT_u32TotalConnectedDevices(void);
// Out texts: model 128, MAC 20, address 20, unit name 24 bytes.
NET_DEVICE_TYPE T_SLP_CLIENT_vFindDeviceInfoByIndex(U32 u32Index, char* pcModel, char* pcMac, char* pcIP,
                                                    char* pcUnitName, U32* pu32UnitModel);
// Out texts: MAC 20, address 20 bytes.
void T_SLP_CLIENT_vFindDeviceInfoByName(const char* pcModel, char* pcMac, char* pcIP);
// Out texts of at least 32 bytes.
BOOLEAN T_SLP_CLIENT_bFindRemoteDeviceVersion(char* pcText, U32 u32Index, U32* pu32Version);
BOOLEAN T_SLP_CLIENT_bFindRemoteDeviceSerial(char* pcText, U32 u32Index);
BOOLEAN T_SLP_CLIENT_bFindRemoteControlHeadVoltage(char* pcText, U32 u32Index);
BOOLEAN T_SLP_CLIENT_bFindRemoteControlHeadTotalTime(char* pcText, U32 u32Index);
BOOLEAN T_SLP_CLIENT_bIsDeviceAlive(U32 u32Index);
void T_SLP_CLIENT_vFindRemoteSerialDevices(U32 u32Index, BOOLEAN* pbHasTemp, BOOLEAN* pbHasSpeed, BOOLEAN* pbBTRemote,
                                           BOOLEAN* pbBTRemoteDongle);
void T_SLP_CLIENT_vFindRemoteGPS(U32 u32Index, U32* pu32Internal, U32* pu32External);
// The MAC text (20 bytes) of an address: from u32IP (first number highest) into pcIP (20
// bytes) unless bTextGiven, then the host's ARP table after "/bin/ping -c 3" through the
// command seam. Only a dotted IPv4 text reaches the command or the query; otherwise, and when
// the query fails, "--:--:--:--:--:--" and "-.-.-.-".
void T_SLP_CLIENT_vFindDeviceMacByIP(char* pcMac, U32 u32IP, char* pcIP, BOOLEAN bTextGiven);
// The gateway search's URL callback: the host part of each URL into the gateway address.
SLPBoolean T_SLP_CLIENT_bSLPSearchCallback(SLPHandle hSLP, const char* pcSrvURL, unsigned short sLifetime,
                                          SLPError errCode, void* pvCookie);
// The gateway address the last search found ("" for none).
void T_SLP_CLIENT_vGatewayAddress(char acOut[18]);
// A copy of one entry; FALSE out of range.
BOOLEAN T_SLP_CLIENT_bDeviceEntry(U32 u32Index, NET_DEVICE_INFO_FOR_BT* pOut);
// Empties the list (tests).
void T_SLP_CLIENT_vResetDevices(void);
