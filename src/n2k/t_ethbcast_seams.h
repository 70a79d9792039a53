// The neighbours of the NMEA 2000 area (the Ethernet task's source list, the mailboxes, the
// clock, the sleeps, the gateway port), replaced by tests with recording doubles. A null table
// or a null entry means the real neighbour.
#pragma once

#include "base/types.h"

struct T_ETHBCAST_SEAMS {
  U32 (*u32Now)(void);         // milliseconds of the free-running clock
  void (*vSleepMs)(U32 u32Ms);  // every pause of the task
  BOOLEAN (*T_ETHERNET_bIsAddressReady)(void);
  void (*T_ETHERNET_vAddNetSource)(const char* pcName, U32 u32Model, U32 u32Col3, U32 u32Col4, U32 u32UniqueId,
                                   U32 eKind, BOOLEAN bGreyed, BOOLEAN bChirpCapable, const char* pcModelText);
  void (*T_ETHERNET_vHandleNMEA2kNetSourceStatus)(BOOLEAN bConnected, U8 u8Index);
  ERC (*L_MBOX_Send)(MBOX mbox, void* pMessage, PRIORITY priority, SEMA sema);  // M_NMEA and M_ALARM
  U16 u16Port;  // the gateway port to bind; 0: 60000
  // TRUE when the Ethernet task's source list holds the gateway GPS of that source text.
  BOOLEAN (*bNetSourceListed)(const char acText[64]);
};
void T_ETHBCAST_vSetSeams(const T_ETHBCAST_SEAMS* pSeams);

// The neighbours through the table.
U32 T_ETHBCAST_u32Now(void);
void T_ETHBCAST_vSleep(U32 u32Ms);
BOOLEAN T_ETHBCAST_bAddressReady(void);
void T_ETHBCAST_vOfferNetSource(const char* pcName, U32 u32Model, U32 u32Col3, U32 u32Col4, U32 u32UniqueId,
                                U32 eKind, BOOLEAN bGreyed, BOOLEAN bChirpCapable, const char* pcModelText);
void T_ETHBCAST_vReportGatewayGps(BOOLEAN bConnected, U8 u8Index);
ERC T_ETHBCAST_eSend(MBOX mbox, void* pMessage, PRIORITY priority, SEMA sema);
U16 T_ETHBCAST_u16Port(void);
BOOLEAN T_ETHBCAST_bNetSourceListed(const char acText[64]);
