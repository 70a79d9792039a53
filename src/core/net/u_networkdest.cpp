// The network destination table (see u_networkdest.h).
#include "core/net/u_networkdest.h"

#include <cstring>

#include "core/service/h_memory.h"

// Keeps a fixed table of peer addresses in which the address itself tells whether a slot is taken.
// Registering fills the first free slot and removing puts the empty address back; entries never
// move, so the index of a walk stays usable in between.
const GMSG_ADDRESS NULL_GMSG_ADDRESS = {GMSG_ADDRESS_TYPE_SOCKET, {}};

namespace {
bool s_bFree(const GMSG_ADDRESS& a) {
  return a.MsgAddressType == GMSG_ADDRESS_TYPE_SOCKET && a.uAddr.Socket.u32Address == 0 && a.uAddr.Socket.u32Port == 0;
}
}  // namespace

void* U_NETWORKDEST_pvNew(void) {
  auto* pTable = static_cast<NetworkDestinationsType*>(H_MEMORY_pvMalloc(sizeof(NetworkDestinationsType)));
  // The user data is not set here: it is read only for taken slots, and registering writes it
  // together with the address.
  for (U32 i = 0; i < NETWORKDEST_SLOTS; ++i) pTable->slot[i] = NULL_GMSG_ADDRESS;
  return pTable;
}

void U_NETWORKDEST_pvFree(void* pThis) { H_MEMORY_vFree(pThis); }

BOOLEAN U_NETWORKDEST_bRegisterNetworkDestination(void* pThis, const GMSG_ADDRESS* pMsgAddress, BOOLEAN bRegister,
                                                  U32 u32UserData) {
  auto* pTable = static_cast<NetworkDestinationsType*>(pThis);
  if (pTable == nullptr || pMsgAddress == nullptr) return FALSE;
  if (bRegister) {
    // The whole table is searched before a slot is taken, because removals leave gaps and the same
    // pair may sit behind one. The same address with other user data gets a slot of its own.
    for (U32 i = 0; i < NETWORKDEST_SLOTS; ++i) {
      if (!s_bFree(pTable->slot[i]) && GMSG_bAddressEqual(&pTable->slot[i], pMsgAddress) &&
          pTable->userData[i] == u32UserData)
        return TRUE;
    }
    for (U32 i = 0; i < NETWORKDEST_SLOTS; ++i) {
      if (s_bFree(pTable->slot[i])) {
        pTable->slot[i] = *pMsgAddress;
        pTable->userData[i] = u32UserData;
        return TRUE;
      }
    }
    return FALSE;
  }
  for (U32 i = 0; i < NETWORKDEST_SLOTS; ++i) {
    if (s_bFree(pTable->slot[i]) || !GMSG_bAddressEqual(&pTable->slot[i], pMsgAddress)) continue;
    // 0xFFFFFFFF matches whatever user data the slot has. One call frees one slot, so an address
    // registered with 1 and with 2 needs two such calls.
    if (u32UserData != 0xFFFFFFFF && pTable->userData[i] != u32UserData) continue;
    pTable->slot[i] = NULL_GMSG_ADDRESS;
    return TRUE;
  }
  return FALSE;
}

// The caller starts with index 0 and passes the same variable back. With slots 0 and 3 taken, the
// calls return slot 0 (index 1), slot 3 (index 4), then null (index 20).
GMSG_ADDRESS* U_NETWORKDEST_gapNext(void* pThis, U32* pIndex, U32* pu32UserData) {
  auto* pTable = static_cast<NetworkDestinationsType*>(pThis);
  if (pTable == nullptr || pIndex == nullptr) return nullptr;
  for (U32 i = *pIndex; i < NETWORKDEST_SLOTS; ++i) {
    if (s_bFree(pTable->slot[i])) continue;
    if (pu32UserData != nullptr) *pu32UserData = pTable->userData[i];
    *pIndex = i + 1;
    return &pTable->slot[i];
  }
  *pIndex = NETWORKDEST_SLOTS;
  return nullptr;
}

// Compares the address without the port, and the first match wins. Without a match the output
// keeps its value, so the caller sets a default beforehand.
void U_NETWORKDEST_vFindUserData(void* pThis, U32 u32ClientIP, U32* pu32UserData) {
  auto* pTable = static_cast<NetworkDestinationsType*>(pThis);
  if (pTable == nullptr || pu32UserData == nullptr) return;
  for (U32 i = 0; i < NETWORKDEST_SLOTS; ++i) {
    if (!s_bFree(pTable->slot[i]) && pTable->slot[i].uAddr.Socket.u32Address == u32ClientIP) {
      *pu32UserData = pTable->userData[i];
      return;
    }
  }
}
