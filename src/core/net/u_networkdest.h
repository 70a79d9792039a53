// A serving task's table of the peers that asked for its data: at most 20 network addresses,
// each with one word of user data. A slot holding the empty address (socket address 0, port 0)
// is free. Callers hold the table as an untyped pointer; it belongs to one task (no lock).
#pragma once

#include "core/net/gmsg.h"
#include "base/types.h"

constexpr U32 NETWORKDEST_SLOTS = 20;

struct NetworkDestinationsType {
  GMSG_ADDRESS slot[NETWORKDEST_SLOTS];
  U32 userData[NETWORKDEST_SLOTS];
};
static_assert(sizeof(NetworkDestinationsType) == 480);

// A socket address with address 0 and port 0.
extern const GMSG_ADDRESS NULL_GMSG_ADDRESS;

void* U_NETWORKDEST_pvNew(void);
void U_NETWORKDEST_pvFree(void* pThis);
BOOLEAN U_NETWORKDEST_bRegisterNetworkDestination(void* pThis, const GMSG_ADDRESS* pMsgAddress, BOOLEAN bRegister,
                                                  U32 u32UserData);
GMSG_ADDRESS* U_NETWORKDEST_gapNext(void* pThis, U32* pIndex, U32* pu32UserData);
void U_NETWORKDEST_vFindUserData(void* pThis, U32 u32ClientIP, U32* pu32UserData);
