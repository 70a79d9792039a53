// The peer waypoint tables (see the header).
#include "nav/exchange/t_nav_network.h"

#include <arpa/inet.h>

#include <cstring>

#include "core/gen/service_tables.h"
#include "core/net/gsocket.h"
#include "core/service/l_mutex.h"
#include "core/service/log_me.h"
#include "nav/nav_seams.h"
#include "nav/task/t_nav_services.h"
#include "nav/store/t_nav_twr.h"

namespace {

// [0] the own address, [1]..[3] the peer whose waypoints are in bank 1..3; 0 = free.
U32 s_NavPeers[NAV_WAYPOINT_BANKS] = {};
// Null until T_NAV_NETWORK_bInit succeeds; until then s_bPassOn returns FALSE and nothing is
// announced.
NAV_WAYPOINT_CALLBACK s_pfWaypointCallback = nullptr;
// Notifications held back while the store's bulk flag was set.
S32 s_s32BulkTransfer = 0;

// The navigation data held for a scope.
struct Lock : L_MUTEX_SCOPE {
  // Functions here call each other with the lock held, as T_NAV_NETWORK_nAddPeer does with
  // T_NAV_NETWORK_nGetPeer, so the same holder must be able to take RES_NAV_DATA again.
  Lock() : L_MUTEX_SCOPE(RES_NAV_DATA) {}
};

// Addresses are compared in network byte order. Treating 0 as the own address also keeps a search
// for 0 from matching a free entry of the peer table.
bool s_bIsOwn(U32 u32IpAddress) {
  return u32IpAddress == 0 || u32IpAddress == htonl(INADDR_LOOPBACK) || u32IpAddress == s_NavPeers[0];
}

// Group headers and bodies are not among these kinds, so they are not taken over from the network.
bool s_bStorableKind(U8 u8Kind) {
  return u8Kind == NAV_KIND_SAVED || u8Kind == NAV_KIND_TEMPORARY || u8Kind == NAV_KIND_MOB;
}

// The address a notification naming bank nTable goes to: every receiver for the own bank, the
// peer alone for a peer bank.
U32 s_u32AddressOfBank(int nTable) { return nTable == 0 ? 0 : s_NavPeers[nTable]; }

// FALSE (the notification is only counted) while the store makes a bulk change; otherwise TRUE
// when the callback is set and the range lies within the table.
bool s_bPassOn(U32 u32Index, U32 u32Count) {
  if (T_NAV_TWR_bGetMultiWaypointFlag()) {
    s_s32BulkTransfer++;
    return false;
  }
  // The count is compared with the room left rather than added to the index, so a huge count
  // cannot wrap. From the last slot a count of 1 passes and 2 does not. The index is tested first,
  // which keeps the subtraction from going below 0.
  return s_pfWaypointCallback != nullptr && u32Index <= NAV_WAYPOINT_SLOTS && u32Count <= NAV_WAYPOINT_SLOTS - u32Index;
}

}  // namespace

void T_NAV_NETWORK_vReset(void) {
  Lock lock;
  std::memset(s_NavPeers, 0, sizeof s_NavPeers);
  s_pfWaypointCallback = nullptr;
  s_s32BulkTransfer = 0;
}

// The second interface name is tried only if the first has no address. On failure the address and
// callback set earlier stay as they were.
BOOLEAN T_NAV_NETWORK_bInit(NAV_WAYPOINT_CALLBACK pfWaypointCallback) {
  Lock lock;
  U32 address = 0;
  if (!NAV_SEAM(GSOCKET_bGetLocalAddress)(&address, "eth0") &&
      !NAV_SEAM(GSOCKET_bGetLocalAddress)(&address, "eth0:avahi")) {
    log_me("T_NAV_NETWORK_bInit: the interface has no address; waypoint changes stay local");
    return FALSE;
  }
  s_NavPeers[0] = address;
  s_pfWaypointCallback = pfWaypointCallback;
  return TRUE;
}

// Bank 0 gives the own address. The result 0 stands for a free entry as well as for a bank out of
// range.
U32 T_NAV_NETWORK_u32PeerAddress(int nBank) {
  if (nBank < 0 || nBank > 3) return 0;
  Lock lock;
  return s_NavPeers[nBank];
}

// Returns 0 for the own unit, 1 to 3 for a known peer and -1 for a stranger. The callers rely on
// this difference, since 0 is a valid bank but not a peer.
int T_NAV_NETWORK_nGetPeer(U32 u32IpAddress) {
  Lock lock;
  if (s_bIsOwn(u32IpAddress)) return 0;
  for (int bank = 1; bank <= 3; bank++) {
    if (s_NavPeers[bank] == u32IpAddress) return bank;
  }
  return -1;
}

// Adding a known peer again returns its bank and leaves its waypoints alone; the own address
// returns 0 and takes no entry. A new peer gets the first free bank with its table initialised, or
// -1 when all three are taken.
int T_NAV_NETWORK_nAddPeer(U32 u32IpAddress) {
  Lock lock;
  const int known = T_NAV_NETWORK_nGetPeer(u32IpAddress);
  if (known >= 0) return known;
  for (int bank = 1; bank <= 3; bank++) {
    if (s_NavPeers[bank] == 0) {
      s_NavPeers[bank] = u32IpAddress;
      T_NAV_TWR_vInitWaypointTable(bank);
      return bank;
    }
  }
  return -1;
}

int T_NAV_NETWORK_nDeletePeer(U32 u32IpAddress) {
  Lock lock;
  const int bank = T_NAV_NETWORK_nGetPeer(u32IpAddress);
  // This refuses the own address as well as unknown ones, so bank 0 cannot be emptied this way.
  if (bank <= 0) return -1;
  s_NavPeers[bank] = 0;
  T_NAV_TWR_vInitWaypointTable(bank);
  return bank;
}

int T_NAV_NETWORK_nGetMaxWaypointIndex(U32 u32IpAddress) {
  Lock lock;
  const int bank = T_NAV_NETWORK_nGetPeer(u32IpAddress);
  return bank < 0 ? -1 : T_NAV_TWR_nGetMaxUsedWaypointIndex(bank);
}

BOOLEAN T_NAV_NETWORK_bFetchWaypointData(U32 u32IpAddress, U16 u16StartIndex, U16 u16Count, WAYPOINT* pWaypointData) {
  Lock lock;
  const int bank = T_NAV_NETWORK_nGetPeer(u32IpAddress);
  if (bank < 0) return FALSE;
  // Start and count come from a peer's request: the range must lie within the table.
  if (u16StartIndex > NAV_WAYPOINT_SLOTS || u16Count > NAV_WAYPOINT_SLOTS - u16StartIndex) return FALSE;
  // An empty range needs no buffer and succeeds.
  if (u16Count > 0 && pWaypointData == nullptr) return FALSE;
  WAYPOINT* pBank = T_NAV_TWR_pBank(static_cast<U32>(bank));
  // The records are copied while the lock is held, so the caller gets a consistent range.
  for (U32 k = 0; k < u16Count; k++) pWaypointData[k] = pBank[u16StartIndex + k];
  return TRUE;
}

// Applies a peer's change to the bank of that address. TRUE means that the address, the operation
// and the record pointer were accepted; slots that were skipped or refused do not change it.
BOOLEAN T_NAV_NETWORK_bSetWaypointData(U32 u32IpAddress, U16 u16StartIndex, U16 u16Count, WAYPOINT* pWaypointData,
                                       NAV_NETWORK_OP eOperation) {
  BOOLEAN bResult = FALSE;
  {
    Lock lock;
    const bool bBulk = u16Count > 1;
    // Set for more than one record only, so that a bulk change is counted by s_bPassOn instead of
    // being announced slot by slot.
    if (bBulk) T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
    const int bank = T_NAV_NETWORK_nGetPeer(u32IpAddress);
    // Deleting uses only the slot numbers, so it is accepted without records.
    const bool bRecordsNeeded = eOperation != NAV_NETWORK_OP_DELETE && u16Count > 0;
    if (bank >= 0 && !(bRecordsNeeded && pWaypointData == nullptr)) {
      // Slots beyond the table are left alone; storing and deleting refuse bank 0.
      const U32 end = static_cast<U32>(u16StartIndex) + u16Count;
      switch (eOperation) {
        case NAV_NETWORK_OP_ADD:
          // The end is a 32-bit sum, so start 65,535 with count 1 gives 65,536 and does not wrap
          // to 0.
          for (U32 n = u16StartIndex; n < end && n < NAV_WAYPOINT_SLOTS; n++) {
            WAYPOINT* pRecord = &pWaypointData[n - u16StartIndex];
            if (s_bStorableKind(pRecord->u8Status)) T_NAV_TWR_nAddNetworkWaypoint(n, pRecord, bank);
          }
          bResult = TRUE;
          break;
        case NAV_NETWORK_OP_EDIT:
          for (U32 n = u16StartIndex; n < end && n < NAV_WAYPOINT_SLOTS; n++) {
            WAYPOINT* pRecord = &pWaypointData[n - u16StartIndex];
            if (s_bStorableKind(pRecord->u8Status)) T_NAV_TWR_nAddNetworkWaypoint(n, pRecord, bank);
            else if (pRecord->u8Status == NAV_KIND_FREE) T_NAV_TWR_bDeleteNetworkWaypoint(n, bank);
          }
          bResult = TRUE;
          break;
        case NAV_NETWORK_OP_DELETE:
          for (U32 n = u16StartIndex; n < end && n < NAV_WAYPOINT_SLOTS; n++) T_NAV_TWR_bDeleteNetworkWaypoint(n, bank);
          bResult = TRUE;
          break;
        default: break;
      }
    }
    // Cleared for an unknown address or operation too, since the flag was set before those were
    // examined.
    if (bBulk) T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  }
  // Runs after the lock's scope has ended, whether or not anything was changed.
  T_NAV_GROUP_vRefreshDirectory();
  return bResult;
}

// The callback runs with the navigation data locked. Address 0 sends the change to every receiver.
void T_NAV_NETWORK_vAddWaypoint(U32 u32Index, U32 u32Count, WAYPOINT* pWaypoint) {
  Lock lock;
  if (!s_bPassOn(u32Index, u32Count) || pWaypoint == nullptr) return;
  s_pfWaypointCallback(0, static_cast<U16>(u32Index), static_cast<U16>(u32Count), pWaypoint, NAV_NETWORK_OP_ADD);
}

void T_NAV_NETWORK_vEditWaypoint(U32 u32Index, U32 u32Count, WAYPOINT* pWaypoint, int nBank) {
  Lock lock;
  // The bank must be checked before s_u32AddressOfBank uses it as an index. s_bPassOn comes first,
  // so a change during a bulk operation is counted whatever the other arguments are.
  if (!s_bPassOn(u32Index, u32Count) || pWaypoint == nullptr || nBank < 0 || nBank > 3) return;
  s_pfWaypointCallback(s_u32AddressOfBank(nBank), static_cast<U16>(u32Index), static_cast<U16>(u32Count), pWaypoint,
                       NAV_NETWORK_OP_EDIT);
}

void T_NAV_NETWORK_vDeleteWaypoint(U32 u32Index, U32 u32Count, int nBank) {
  Lock lock;
  if (!s_bPassOn(u32Index, u32Count) || nBank < 0 || nBank > 3) return;
  // A deletion carries no records, only the range.
  s_pfWaypointCallback(s_u32AddressOfBank(nBank), static_cast<U16>(u32Index), static_cast<U16>(u32Count), nullptr,
                       NAV_NETWORK_OP_DELETE);
}

// Makes up for the notifications held back: however many were counted, one edit covering the whole
// own bank is sent. Seven held-back changes thus lead to a single callback, and a further call
// does nothing until new ones are counted.
void T_NAV_NETWORK_vMultiWaypointTransfer(void) {
  Lock lock;
  if (s_s32BulkTransfer <= 0) return;
  s_s32BulkTransfer = 0;
  if (T_NAV_TWR_bGetMultiWaypointFlag()) {
    // A new bulk change began: the transfer waits for its end.
    s_s32BulkTransfer = 1;
    return;
  }
  // The count has already been cleared, so without a callback the held-back changes are dropped.
  if (s_pfWaypointCallback != nullptr) {
    s_pfWaypointCallback(0, 0, static_cast<U16>(NAV_WAYPOINT_SLOTS), T_NAV_TWR_pBank0(), NAV_NETWORK_OP_EDIT);
  }
}
