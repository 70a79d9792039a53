// The group-content index: what a group's chain holds, kept in memory so that adding an item to a
// group and the check for an item of equal content find their answer without walking the chain,
// and the search for an equal waypoint among the unit's slots without a pass over the bank.
// Nothing of it is stored and the tables are never changed by it: each answer is built from the
// tables on first use and dropped whenever the tables may have changed under it.
//
// Keeping it true:
// - the store's own writers name each waypoint or group slot they write
//   (T_NAV_GROUP_INDEX_vSlotChanged), which drops only the answers that read that slot and keeps
//   the equal-waypoint lists exact;
// - every writable pointer into the waypoint tables that the store hands out
//   (T_NAV_GROUP_INDEX_vHandedOut) drops every answer, except inside the store's own walks that
//   only read (T_NAV_GROUP_INDEX_QUIET); a wholesale change (load, delete-all, restore, sync, a
//   language whose names are widened in place) drops every answer too (T_NAV_GROUP_INDEX_vForget).
// A chain the two walks of an add would see differently (a body met twice, a link to a slot that
// is no body, a body naming itself, more than 750 bodies) is never indexed: those adds walk as
// before. Names in a 16-bit language are compared by the walks as before.
// Every query and update runs with RES_NAV_DATA held; the forgetting may come from any task.
#pragma once

#include <unordered_map>
#include <vector>

#include "base/types.h"
#include "board/navmath/nav_records.h"

// Off: every answer is walked as without the index (tests compare the two); on at start.
void T_NAV_GROUP_INDEX_vSetEnabled(BOOLEAN bEnabled);
BOOLEAN T_NAV_GROUP_INDEX_bEnabled(void);

// ---- Keeping it true
void T_NAV_GROUP_INDEX_vForget(void);
void T_NAV_GROUP_INDEX_vHandedOut(void);
void T_NAV_GROUP_INDEX_vSlotChanged(U32 u32Bank, U32 u32Slot);

// Inside it, pointers the store hands out stay with the store's own reading walks.
class T_NAV_GROUP_INDEX_QUIET {
 public:
  T_NAV_GROUP_INDEX_QUIET();
  ~T_NAV_GROUP_INDEX_QUIET();
  T_NAV_GROUP_INDEX_QUIET(const T_NAV_GROUP_INDEX_QUIET&) = delete;
  T_NAV_GROUP_INDEX_QUIET& operator=(const T_NAV_GROUP_INDEX_QUIET&) = delete;
};
// Leaves the quiet for a call into a neighbour that may write through what it is handed.
class T_NAV_GROUP_INDEX_LOUD {
 public:
  T_NAV_GROUP_INDEX_LOUD();
  ~T_NAV_GROUP_INDEX_LOUD();
  T_NAV_GROUP_INDEX_LOUD(const T_NAV_GROUP_INDEX_LOUD&) = delete;
  T_NAV_GROUP_INDEX_LOUD& operator=(const T_NAV_GROUP_INDEX_LOUD&) = delete;

 private:
  int m_nOuter;
};

// ---- One group's chain from a start body, as the add and the content check walk it
constexpr U32 NAV_CHAIN_NO_BLANK = 0xFFFFFFFF;

struct NAV_GROUP_CHAIN {
  U16 u16Group = 0xFFFF;
  U16 u16Start = 0xFFFF;
  U32 u32Generation = 0;
  bool bValid = false;
  std::vector<U16> bodies;                  // chain order
  U32 u32FirstBlank = NAV_CHAIN_NO_BLANK;   // body number * 12 + place
  std::vector<U64> placed;                  // one bit per link value: placed somewhere
  // Waypoint and group links by content key: open addressing, a free entry holds 0xFFFF.
  std::vector<U64> keys;
  std::vector<U16> keyed;
  U32 u32Keyed = 0;
  std::vector<U16> routes;                  // route links (compared as they are)
  std::vector<U64> slotsRead;               // bank 0 bits: the header and the bodies
  std::vector<U64> itemsRead;               // bank * 3000 + slot bits: slots places name
  U32 u32ExpectedSlot = 0xFFFFFFFF;         // the add's own next write of a body
};

inline bool NAV_GROUP_CHAIN_bPlaced(const NAV_GROUP_CHAIN* p, U16 u16Link) {
  return (p->placed[u16Link >> 6] >> (u16Link & 63)) & 1;
}
// Calls visit(link) for each link of the chain whose content key is u64Key.
template <typename F>
void NAV_GROUP_CHAIN_vWithKey(const NAV_GROUP_CHAIN* p, U64 u64Key, F&& visit) {
  if (p->keys.empty()) return;
  const size_t mask = p->keys.size() - 1;
  for (size_t i = static_cast<size_t>(u64Key) & mask; p->keyed[i] != 0xFFFF; i = (i + 1) & mask)
    if (p->keys[i] == u64Key) visit(p->keyed[i]);
}

// The chain of group u16Group from u16Start, built when missing or out of date; null when the
// chain is damaged (walked as before). Only while names are 8-bit (T_NAV_TWR_bWideNames FALSE):
// the reads of a 16-bit language widen names in place.
NAV_GROUP_CHAIN* T_NAV_GROUP_INDEX_pChain(U16 u16Group, U16 u16Start);
// How many chains were built (walked and registered) since the process began: the work the
// index exists to save, for tests and benchmarks.
U32 T_NAV_GROUP_INDEX_u32ChainBuilds(void);
// The content key of a waypoint or a group header as the in-group comparisons see it.
U64 T_NAV_GROUP_INDEX_u64WaypointKey(const WAYPOINT* pWaypoint);
U64 T_NAV_GROUP_INDEX_u64GroupKey(const GROUP_HEADER* pHeader);

// An add's own write of a body slot of the chain (or its header) does not drop it; after the
// write the add tells what it placed: in the first blank place, or in a new body at the end.
void T_NAV_GROUP_INDEX_vExpectWrite(NAV_GROUP_CHAIN* pChain, U32 u32Slot);
void T_NAV_GROUP_INDEX_vPlacedInBlank(NAV_GROUP_CHAIN* pChain, U16 u16Link);
void T_NAV_GROUP_INDEX_vPlacedInNewBody(NAV_GROUP_CHAIN* pChain, U16 u16Body, U16 u16Link);

// ---- Saved and man-overboard slots of bank 0 by their content
// The slots (ascending) whose key equals that of the record in kind, not-shared bit, icon,
// depth, date, position and the name up to its terminator (null: none). Only while names are
// 8-bit; candidates only: the caller compares each.
const std::vector<U16>* T_NAV_GROUP_INDEX_pEqualWaypointSlots(const WAYPOINT* pWaypoint);
