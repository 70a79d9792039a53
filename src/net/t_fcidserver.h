// The item server (task 70 "FCIDSERVERTASK", mailbox 80 in "TFSM"): peers read this unit's
// data-store items by their four-character ids over network messages of class 30 on TCP 51072,
// and the answers to this unit's own requests go to the connected-devices list.
#pragma once

#include "core/net/datatype.h"
#include "core/net/gmsg.h"
#include "core/store/h_database.h"
#include "core/service/l_mbox.h"
#include "base/types.h"

constexpr GMSG_ID_TYPE GMSG_ID_FCID_REQUEST_DATA = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_Yv_FCID, 1));
constexpr GMSG_ID_TYPE GMSG_ID_FCID_RECEIVE_DATA = static_cast<GMSG_ID_TYPE>(GMSG_ID(SERVICE_CLASS_Yv_FCID, 2));
constexpr U32 FCIDSERVER_PORT = SERVICE_PORT_Yv_FCID_BASE;  // 51072

// The request body: the item wanted and the address of the unit asked (first dotted number in
// the highest byte), which comes back unchanged in the answer.
struct fcidRequestDataType {
  FOURCHARID fcid;
  U32 u32IP;
};
// The answer body: the item, the request's address, the value as a 32-bit word (a float as its
// bit pattern) and whether the item is valid at the answering unit.
struct fcidReceiveDataType {
  FOURCHARID fcid;
  U32 u32IP;
  U32 u32Val;
  BOOLEAN bValid;
};
extern const G_DATA_TYPE DT_FCID_REQUEST_DATA;   // packed: version 1, fcid, address (12 bytes)
extern const G_DATA_TYPE DT_FCID_RECEIVE_DATA;   // packed: version 1, fcid, address, value, valid (17 bytes)

void T_FCIDSERVER_vMain(void);
// Steps 1-4 of the task: waits for the address, publishes "TFSM" (a second owner is fatal),
// registers the network mailbox. FALSE when the registration failed.
BOOLEAN T_FCIDSERVER_bStart(void);
// One message of mailbox 80 (finished with H_MEMORY_vDumpMail).
void T_FCIDSERVER_vHandleMessage(GENERIC_MESSAGE* pMessage);

// Asks the item server of the unit at u32IP (first number highest) for one item; the answer
// comes later through the handler table. Does not wait.
void T_FCIDSERVER_vRequestData(FOURCHARID fcid, U32 u32IP);

// The handlers of the table; each returns TRUE.
BOOLEAN T_FCIDSERVER_bHandleDataRequest(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
BOOLEAN T_FCIDSERVER_bHandleDataReceive(MBOX Mailbox, GMSG_INFO* pMsgInfo, void* pvParam1, void* pvParam2);
