// The accessory task ("ACCTASK", task 24, mailbox M_ACCESSORY 23, item "TAUX"): the list of the
// accessories the unit knows (sensors, the NMEA 2000 gateway, GPS, radar, the rotating imaging
// sonar, the trolling motor and its remotes, and the accessory-bus units named by "X..." items)
// with their connection state, drawn as the "Accessory Test" view (layer 153, shown while "SVAC"
// is on); accessory power on at start, off at shutdown. The list is rebuilt in the task and
// walked by the view task's draw callback under one lock; replaced nodes go back to the pools.
#pragma once

#include "base/types.h"
#include "core/store/h_database.h"
#include "gfx/view/u_view.h"

struct SUPPORTED_ACCESSORY {
  DB_TEXT_TABLE pAccessoryName;
  BOOLEAN bConnected;
  FOURCHARID FourCharId;
  U8 unitID;  // accessory-bus unit; 0 for an accessory known by its item
  SUPPORTED_ACCESSORY* next;
  BOOLEAN bShowVer;
};

// One unit of the accessory bus.
enum UNIT_CONNECT : U32 {
  CONNECT_STARTUP_OFFLINE = 1, CONNECT_STARTUP_ONLINE_NO_DRIVER = 2, CONNECT_NO_DRIVER = 3, CONNECT_ONLINE = 4,
  CONNECT_OFFLINE = 5, CONNECT_GATEWAY = 6,
};
struct UNIT_STATUS {
  U32 mailbox, address;
  U32 unitStatus;
  U16 unittype, versionHardware, versionSoftware;
  char nameASCII[12];
  U32 u32OfflineCount, u32NoDriverCount;
};
constexpr U32 ACC_BUS_UNITS = 31;

void T_ACC_vMain(void);
void T_ACC_COMM_vMain(void);
// The task's steps (the entry and tests): the start, one mailbox message (freed here).
void T_ACC_vStart(void);
void T_ACC_vHandleMessage(void* pMessage);
void T_ACC_vReset(void);
void T_ACC_vInitSupportedAccessories(void);
void T_ACC_vFindAllSupportedAccessories(void);
void T_ACC_vUpdateAccessoryStatus(void);  // every node of the list, under the list's lock
// One node's bConnected from its bus unit or its item (a GPS node may turn into the GPS with
// heading sensor and back).
void T_ACC_vUpdateConnectionStatus(SUPPORTED_ACCESSORY* pAccessory);
// The head of the list (sorted by name), null before it is built; valid until the next rebuild.
SUPPORTED_ACCESSORY* T_ACC_pGetAccoryList(void);
void T_ACC_vDrawInventoryView(BITMAP* pBitmap, WINDOW_SPECIFICATION_POINTER psWindowSpec);
// The list's rows as drawn, "name|CONNECTED" (tests and the host verb).
U32 T_ACC_u32Rows(char (*paRows)[96], U32 u32Max);
UNIT_STATUS* T_ACC_pUnitStatus(U32 u32Unit);
