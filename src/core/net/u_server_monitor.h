// The server monitor: a client task asks to be told when the server it follows has sent
// nothing for a set interval. The service-discovery client task calls
// U_SERVER_MONITOR_vCheckForTimeouts periodically; each silence is reported once, as a
// MSG_GMSG_DISCONNECT with CMD_ID_SERVER_MONITOR_TIMEOUT, and the entry stays inactive until
// the client reactivates it. Shared under RES_SRVMONITOR.
#pragma once

#include "core/net/gmsg.h"
#include "base/types.h"

typedef S32 SERVER_MOINITOR_HANDLE_TYPE;

typedef struct _tag_SERVER_MONITOR_TYPE {
  GMSG_ADDRESS gaServerAddress;
  MBOX mboxId;
  BOOLEAN bActive;
  U32 u32LastMessageReceivedTime;
  U32 u32TimeoutTimeInterval;
  char* pUserName;  // stored, not copied
} SERVER_MONITOR_TYPE;

constexpr U32 SERVER_MONITOR_ENTRIES = 20;
constexpr U32 SERVER_MONITOR_DEFAULT_TIMEOUT_MS = 60000;

// Handles 0 to 18; -1 once 19 exist.
SERVER_MOINITOR_HANDLE_TYPE U_SERVER_MONITOR_u32Allocate(void);
void U_SERVER_MONITOR_vSetActive(SERVER_MOINITOR_HANDLE_TYPE smhHandle, BOOLEAN bActive);
void U_SERVER_MONITOR_vSetUserName(SERVER_MOINITOR_HANDLE_TYPE smhHandle, char* pUserName);
void U_SERVER_MONITOR_vSetTimeoutInterval(SERVER_MOINITOR_HANDLE_TYPE smhHandle, U32 u32TimeoutInterval);
void U_SERVER_MONITOR_vSetMailbox(SERVER_MOINITOR_HANDLE_TYPE smhHandle, MBOX mboxId);
void U_SERVER_MONITOR_vSetServerAddress(SERVER_MOINITOR_HANDLE_TYPE smhHandle, const GMSG_ADDRESS* pgaServerAddress);
void U_SERVER_MONITOR_vReceivedMessage(SERVER_MOINITOR_HANDLE_TYPE smhHandle);
void U_SERVER_MONITOR_vCheckForTimeouts(void);

// Test seams: forget every entry, as before the first allocation; take the millisecond time
// from source (null: the free-running timer).
void U_SERVER_MONITOR_vReset(void);
void U_SERVER_MONITOR_vSetClock(U32 (*source)(void));
