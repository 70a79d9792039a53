// Group slots of bank 0 and the searches in groups.
#include "nav/store/t_nav_twr_group.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/gen/service_tables.h"
#include "core/service/l_mutex.h"
#include "core/store/h_language.h"
#include "nav/store/t_nav_data.h"
#include "nav/store/t_nav_group_data.h"
#include "nav/store/t_nav_group_index.h"
#include "nav/store/t_nav_nvram_movinand.h"
#include "nav/store/t_nav_twr.h"
#include "nav/store/t_nav_twr_rovelo.h"

namespace {

void s_lock(void) { L_MUTEX_LockWait(RES_NAV_DATA); }
void s_unlock(void) { L_MUTEX_Unlock(RES_NAV_DATA); }

void s_note(const char* pcWhat) {
  char note[80] = {};
  // The text is cut to the buffer, so a long reason is shortened and not written past its end.
  std::snprintf(note, sizeof note, "Set Group Slot ERR: %s", pcWhat);
  T_NAV_GROUP_vSetNavUIRawNoteWithTimeout(note, 2);
}

// The slot of a group link or 0xCFFF, when it holds a group slot; else null.
WAYPOINT* s_pGroupWaypoint(U16 u16Link) {
  // The link is checked before it is used as an index. The share-lock link needs its own test
  // because its low twelve bits give 4095, which NAV_bIsGroupLink refuses. Reserved slots are
  // accepted too, so a result need not be a header or a body.
  if (u16Link != NAV_LINK_SHARE_LOCK && !NAV_bIsGroupLink(u16Link)) return nullptr;
  WAYPOINT* p = &T_NAV_TWR_pBank0()[NAV_u32GroupSlotOf(u16Link)];
  return NAV_bIsGroupKind(p->u8Status) ? p : nullptr;
}

// All n bytes count, including those behind the end of the text. Two names that read alike but
// differ in their padding are different.
bool s_bSameName(const char* a, const char* b, U32 n) { return std::memcmp(a, b, n) == 0; }

// The places of a group's chain, walked from its start; FALSE when the walk fails (bad link, a
// slot that is not a group slot, a body pointing at itself, a body met before).
template <typename F>
bool s_bWalkGroup(U16 u16GroupLink, U16 u16Start, bool bStopAtShareLock, F&& visit) {
  if (s_pGroupWaypoint(u16GroupLink) == nullptr) return false;
  // One flag per slot bounds the walk: a chain A, B, A is visited once and fails on the second
  // arrival at A. The places of A and B have been seen by the visitor by then, so callers must
  // check the result before trusting what it gathered.
  bool seen[NAV_WAYPOINT_SLOTS] = {};
  U16 link = u16Start;
  while (link != NAV_NO_INDEX) {
    // In this mode a walk of the shared part ends where the not-shared part begins. A walk that
    // starts at the share-lock slot must not stop at once, hence the comparison with the start.
    if (bStopAtShareLock && link == NAV_LINK_SHARE_LOCK && link != u16Start) break;
    WAYPOINT* p = s_pGroupWaypoint(link);
    if (p == nullptr) return false;
    const U32 slot = NAV_u32GroupSlotOf(link);
    if (seen[slot]) return false;
    seen[slot] = true;
    // The places are read from a copy, so a change to the slot during a visit does not alter the
    // loop.
    const GROUP_BODY body = NAV_GroupBodyOf(p);
    // A body that points at itself fails here, before its places are visited.
    if (body.u16NextIndex == link) return false;
    for (U16 item : body.u16Item)
      if (visit(item)) return true;
    link = body.u16NextIndex;
  }
  return true;
}

bool s_bSameWaypoint(const WAYPOINT& a, const WAYPOINT& b) {
  // Status, hide and not-shared bits are left out, so a hidden waypoint equals a visible one with
  // the same content.
  return a.u8Icon == b.u8Icon && a.u16Depth == b.u16Depth && a.u32DateTime == b.u32DateTime && a.pt.x == b.pt.x &&
         a.pt.y == b.pt.y && s_bSameName(a.sName, b.sName, sizeof a.sName);
}

// A saved track of this unit (the link carries its id, number at most 49) and its header.
const TRACK_HEADER* s_pOwnTrack(U16 link) {
  // The bits under 0x17C0 carry the unit and the low six the number. For link 0x8045 they are
  // 0x0040 and 5. The unit id must therefore come already placed in those bits, not shifted down.
  if (!NAV_bIsTrackLink(link) || (link & 0x17C0) != T_NAV_GROUP_DATA_u16Getu7UnitID()) return nullptr;
  return T_NAV_pGetTrackHeader(link & 0x3F);
}
// A recorded track (number at most 49) and its header.
const ROVELO_HEADER* s_pRovelo(U16 link) { return NAV_bIsRoveloLink(link) ? T_NAV_pGetRoveloHeader(link & 0x3F) : nullptr; }

bool s_bSameRoute(const ROUTE& a, const ROUTE& b) {
  if (a.nCount != b.nCount || a.bRtNotShared != b.bRtNotShared || a.u32DateTime != b.u32DateTime) return false;
  // Equal counts can still both be too large, and the loop would then read past the point array.
  if (a.nCount > NAV_MAX_ROUTE_POINTS) return false;
  // Points are compared by waypoint number, so routes through equal waypoints stored in different
  // slots are different.
  for (U32 i = 0; i < a.nCount; i++)
    if (a.anWaypoint[i] != b.anWaypoint[i]) return false;
  return s_bSameName(a.sName, b.sName, sizeof a.sName);
}

}  // namespace

// The last test rules out bits 12 and 13: 0xD005 has 5 in its low twelve bits, but 0x1005 is 4101
// and fails. The highest link that passes is 0xCBB7, slot 2999.
BOOLEAN NAV_bIsGroupLink(U16 l) { return (l & 0xC000) == 0xC000 && (l & 0x0FFF) <= 2999 && (l & 0x3FFF) <= 3000; }
BOOLEAN NAV_bIsChainLink(U16 l) { return l == NAV_LINK_SHARE_LOCK || NAV_bIsGroupLink(l); }
// Bits 12 and 13 select the bank and are not restricted here; only the slot number is checked, so
// 0x0BB7 passes and 0x0BB8 does not.
BOOLEAN NAV_bIsWaypointLink(U16 l) { return l < 0x4000 && (l & 0x0FFF) <= 2999; }
// Bit 0x0800 separates routes from tracks, which share the top bits. 0x8831 is route 49 and 0x8832
// is refused.
BOOLEAN NAV_bIsRouteLink(U16 l) { return (l & 0xC000) == 0x8000 && (l & 0x0800) != 0 && (l & 0x07FF) <= 49; }
// Only the low six bits are held to 49. The bits between them and 0x0800 may be set, since they
// belong to the unit.
BOOLEAN NAV_bIsTrackLink(U16 l) { return (l & 0xC000) == 0x8000 && (l & 0x0800) == 0 && (l & 0x3F) <= 49; }
// The number is tested over nine bits, so once this passes, masking with 0x3F loses nothing:
// 0x4C05 gives 5.
BOOLEAN NAV_bIsRoveloLink(U16 l) { return (l & 0xCE00) == 0x4C00 && (l & 0x01FF) <= 49; }
BOOLEAN NAV_bIsGroupKind(U8 k) {
  return k == NAV_KIND_GROUP_HEADER || k == NAV_KIND_GROUP_BODY || k == NAV_KIND_GROUP_RESERVED;
}
// The share-lock link cannot be masked like the others, because 4095 is no slot; it maps to its
// own fixed slot. The argument is not checked here.
U32 NAV_u32GroupSlotOf(U16 l) { return l == NAV_LINK_SHARE_LOCK ? NAV_SHARE_LOCK_SLOT : (l & 0x0FFFu); }

U16 T_NAV_nAllocGroupSlot(BOOLEAN bNotShared) {
  s_lock();
  WAYPOINT* bank = T_NAV_TWR_pBank0();
  const bool separated = !T_NAV_TWR_bIsSeparatorDisabled();
  S32 maxShare = 0, minLock = 0, sep = 0;
  T_NAV_TWR_vGetSeparators(&maxShare, &minLock, &sep);
  if (separated) {
    // A separator that touches one of the halves leaves that side no room, so the store is
    // recounted and allowed to move records before the limits are read again.
    if (sep == maxShare || sep == minLock) {
      T_NAV_TWR_vStatisticWaypointStore(FALSE);
      T_NAV_TWR_vGetSeparators(&maxShare, &minLock, &sep);
    }
    // Zero means that a limit is not set, so this refusal applies only when both the separator and
    // minLock exist.
    if (sep != 0 && minLock != 0 && (sep == maxShare || sep == minLock)) {
      s_unlock();
      return NAV_NO_INDEX;
    }
  }
  S32 slot = -1;
  if (bNotShared) {
    // The not-shared half is searched from the top down and the shared half from the bottom up, so
    // free room stays in the middle, around the separator.
    const S32 lowest = separated ? std::max<S32>(sep, 0) : 0;
    for (S32 s = NAV_SHARE_LOCK_SLOT; s >= lowest && slot < 0; s--)
      if (bank[s].u8Status == NAV_KIND_FREE) slot = s;
  } else {
    const S32 highest = separated ? std::min<S32>(sep, NAV_SHARE_LOCK_SLOT) : static_cast<S32>(NAV_SHARE_LOCK_SLOT);
    for (S32 s = 0; s <= highest && slot < 0; s++)
      if (bank[s].u8Status == NAV_KIND_FREE) slot = s;
  }
  // The separator's own slot is not given out, which keeps the halves from meeting there. Without
  // separators, a search that ends on slot 0 or on the share-lock slot counts as a failure.
  if (slot < 0 || (separated && slot == sep) || (!separated && (slot == 0 || slot >= static_cast<S32>(NAV_SHARE_LOCK_SLOT)))) {
    s_unlock();
    return NAV_NO_INDEX;
  }
  std::memset(&bank[slot], 0, sizeof(WAYPOINT));
  // The reserved mark is set before the lock is given back, so a second allocation cannot return
  // the same slot. Nothing is written to flash here; that happens when T_NAV_bSetGroupSlot stores
  // a header or a body.
  bank[slot].u8Status = NAV_KIND_GROUP_RESERVED;
  T_NAV_vUpdateWaypointHashTableItem(static_cast<U16>(slot));
  if (bNotShared) {
    if (minLock == 0 || minLock > slot) minLock = slot;
  } else {
    // The mark is one above the highest used slot, so it is compared with slot + 1.
    if (T_NAV_TWR_nGetMaxUsedWaypointIndex(0) < slot + 1) T_NAV_TWR_vSetMaxUsedWaypointIndex(0, slot + 1);
    if (maxShare < slot) maxShare = slot;
  }
  // With maxShare 100 and minLock 2900 the separator becomes 1500. If a limit is not set it falls
  // to maxShare, and the next call then recounts before it searches.
  if (separated) sep = (sep != 0 && minLock != 0) ? (minLock + maxShare) / 2 : maxShare;
  T_NAV_TWR_vSetSeparators(maxShare, minLock, sep);
  s_unlock();
  return static_cast<U16>(NAV_LINK_GROUP_BASE + slot);
}

namespace {
// The slot of a group link in a space (0xCFFF only where bShareLock allows it); null outside.
WAYPOINT* s_pSpaceSlot(NAV_DATA_SPACE* pData, U16 u16Link, bool bShareLock) {
  // The kind of the slot is left to the caller: T_NAV_bSetGroupSlotEX may fill a free slot, while
  // reading and freeing ask for a group kind.
  if (pData == nullptr || pData->pWaypoint == nullptr) return nullptr;
  if (u16Link == NAV_LINK_SHARE_LOCK && !bShareLock) return nullptr;
  if (u16Link != NAV_LINK_SHARE_LOCK && !NAV_bIsGroupLink(u16Link)) return nullptr;
  const U32 slot = NAV_u32GroupSlotOf(u16Link);
  // Both limits apply, as a space may be smaller than the full table. In a space of 100 slots,
  // link 0xC064 names slot 100 and gives null.
  if (slot >= pData->u16WaypointCount || slot >= NAV_WAYPOINT_SLOTS) return nullptr;
  return &pData->pWaypoint[slot];
}
}  // namespace

U16 T_NAV_nAllocGroupSlotEX(NAV_DATA_SPACE* pData, BOOLEAN bNotShared) {
  if (pData == nullptr) return T_NAV_nAllocGroupSlot(bNotShared);
  if (pData->pWaypoint == nullptr) return NAV_NO_INDEX;
  // A space has no halves: bNotShared has no effect and the lowest free slot wins. No lock is
  // taken, and neither hash nor flash is touched, so the caller has to own the space.
  const U32 count = std::min<U32>(pData->u16WaypointCount, NAV_WAYPOINT_SLOTS);
  for (U32 s = 0; s < count; s++) {
    WAYPOINT* p = &pData->pWaypoint[s];
    if (p->u8Status != NAV_KIND_FREE) continue;
    std::memset(p, 0, sizeof *p);
    p->u8Status = NAV_KIND_GROUP_RESERVED;
    return static_cast<U16>(NAV_LINK_GROUP_BASE + s);
  }
  return NAV_NO_INDEX;
}

void T_NAV_vFreeGroupSlotEX(NAV_DATA_SPACE* pData, U16 u16Link) {
  // Null stands for the live store in this family of calls; T_NAV_pGetRootGroupSlotEX is the
  // exception and returns null for it.
  if (pData == nullptr) {
    T_NAV_vFreeGroupSlot(u16Link);
    return;
  }
  // The share-lock link is refused here, so that slot of a space can be read but not freed through
  // its link.
  WAYPOINT* p = s_pSpaceSlot(pData, u16Link, false);
  if (p != nullptr && NAV_bIsGroupKind(p->u8Status)) std::memset(p, 0, sizeof *p);
}

GROUP_SLOT* T_NAV_pGetGroupSlotEX(NAV_DATA_SPACE* pData, U16 u16Link) {
  if (pData == nullptr) return T_NAV_pGetGroupSlot(u16Link);
  WAYPOINT* p = s_pSpaceSlot(pData, u16Link, true);
  return p != nullptr && NAV_bIsGroupKind(p->u8Status) ? reinterpret_cast<GROUP_SLOT*>(p) : nullptr;
}

GROUP_SLOT* T_NAV_pGetRootGroupSlotEX(NAV_DATA_SPACE* pData) {
  // There is no fallback to the live store here, whose root is found through
  // T_NAV_GROUP_DATA_nGetRootGroup.
  if (pData == nullptr || pData->pWaypoint == nullptr) return nullptr;
  char home[12] = {};
  const char* text = "Home";
  const int language = nCurrentLanguage();
  const bool wide = language >= static_cast<int>(LANGUAGE_JAPANESE) && language <= 26;
  // In the wide case each letter takes two bytes with the zero first, so the letters land at 1, 3,
  // 5 and 7; otherwise they fill 0 to 3.
  for (int i = 0; i < 4; i++) home[wide ? 2 * i + 1 : i] = text[i];
  const U32 count = std::min<U32>(pData->u16WaypointCount, NAV_WAYPOINT_SLOTS);
  for (U32 s = 0; s < count; s++) {
    WAYPOINT* p = &pData->pWaypoint[s];
    if (p->u8Status != NAV_KIND_GROUP_HEADER) continue;
    const GROUP_HEADER h = NAV_GroupHeaderOf(p);
    // A group counts as the root only if it has no parent and the name matches over all twelve
    // bytes, zero padding included. A name stored under the other character width is therefore not
    // found.
    if (h.u16ParentIndex == NAV_NO_INDEX && std::memcmp(h.sName, home, sizeof home) == 0) return reinterpret_cast<GROUP_SLOT*>(p);
  }
  return nullptr;
}

namespace {
// The links a body's write takes away: its places that the new contents no longer hold.
void s_vNameLinksGone(const WAYPOINT& old, const WAYPOINT* pNew) {
  if (old.u8Status != NAV_KIND_GROUP_BODY) return;
  const GROUP_BODY before = NAV_GroupBodyOf(&old);
  // Without a new body every link of the old one is gone. The empty GROUP_BODY is then never
  // searched, because the test on body comes first.
  const bool body = pNew != nullptr && pNew->u8Status == NAV_KIND_GROUP_BODY;
  const GROUP_BODY after = body ? NAV_GroupBodyOf(pNew) : GROUP_BODY{};
  // Only this one body is compared. A link that moved to another place in it is kept, while one
  // that another body still holds is reported all the same. Going from 5 and 9 to 9 alone reports
  // 5.
  for (const U16 item : before.u16Item) {
    if (item == NAV_NO_INDEX) continue;
    if (!body || std::find(std::begin(after.u16Item), std::end(after.u16Item), item) == std::end(after.u16Item)) {
      T_NAV_GROUP_DATA_vLinkGone(item);
    }
  }
}
}  // namespace

void T_NAV_vFreeGroupSlot(U16 u16Link) {
  const T_NAV_NVRAM_CHANGE change;  // the slot and what its places alone held, as one step
  s_lock();
  WAYPOINT* p = s_pGroupWaypoint(u16Link);
  if (p != nullptr) {
    const U32 slot = NAV_u32GroupSlotOf(u16Link);
    // The old contents are copied before the slot is zeroed, because the links are reported from
    // them afterwards. By then the slot no longer holds those links, so a search for remaining
    // holders does not find it.
    const WAYPOINT old = *p;
    std::memset(p, 0, sizeof *p);
    s_vNameLinksGone(old, nullptr);
    T_NAV_vUpdateWaypointHashTableItem(static_cast<U16>(slot));
    // The mark drops by one slot only, without a search for the next used one: freeing slot 11 at
    // mark 12 gives 11 even if slot 10 is free. It stays an upper bound.
    if (T_NAV_TWR_nGetMaxUsedWaypointIndex(0) == static_cast<int>(slot) + 1) {
      T_NAV_TWR_vSetMaxUsedWaypointIndex(0, static_cast<S32>(slot));
    }
    T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(slot), TRUE);
  }
  s_unlock();
}

GROUP_SLOT* T_NAV_pGetGroupSlot(U16 u16Link) {
  // The caller receives a pointer into bank 0 and can change the slot through it without
  // T_NAV_bSetGroupSlot, so the index is told on each call, even when the result is null.
  T_NAV_GROUP_INDEX_vHandedOut();
  return reinterpret_cast<GROUP_SLOT*>(s_pGroupWaypoint(u16Link));
}

BOOLEAN T_NAV_bSetGroupSlot(U16 u16Link, const GROUP_SLOT* pSlot) {
  if (pSlot == nullptr) return FALSE;
  U32 slot = 0;
  if (u16Link == NAV_LINK_SHARE_LOCK) {
    slot = NAV_SHARE_LOCK_SLOT;
  } else {
    // This has to come before the slot number is used. The share-lock link would fail it, which is
    // why that link is handled above.
    if ((u16Link & 0xC000) != 0xC000 || (u16Link & 0x0FFF) >= NAV_WAYPOINT_SLOTS) {
      s_note("SLOT INDEX INVALID !!!");
      return FALSE;
    }
    // Bits 12 and 13 must be clear: 0xD005 passes the test above as slot 5 but is refused here,
    // without a note.
    if ((u16Link & 0x3FFF) > 3000) return FALSE;
    slot = u16Link & 0x0FFF;
  }
  WAYPOINT bytes;
  std::memcpy(&bytes, pSlot, sizeof bytes);
  // Free and reserved contents are refused, so a slot cannot be emptied this way;
  // T_NAV_vFreeGroupSlot does that along with the hash and the used mark.
  if (bytes.u8Status != NAV_KIND_GROUP_HEADER && bytes.u8Status != NAV_KIND_GROUP_BODY) return FALSE;
  const GROUP_BODY body = NAV_GroupBodyOf(&bytes);
  // Only a body has a next link (a header holds its depth there).
  if (bytes.u8Status == NAV_KIND_GROUP_BODY && NAV_bIsGroupLink(body.u16NextIndex) && (body.u16NextIndex & 0x3FFF) == slot) {
    s_note("SLOT LINK ITSELF !!!");
    return FALSE;
  }
  const T_NAV_NVRAM_CHANGE change;  // the slot and what its places alone held, as one step
  s_lock();
  WAYPOINT* p = &T_NAV_TWR_pBank0()[slot];
  // The old contents are kept to find the dropped links. What the slot held before is not checked,
  // so the caller must pass a link that it was given or that already names a group.
  const WAYPOINT old = *p;
  *p = bytes;
  // The index is told as soon as the bytes change. The dropped links are reported last, when
  // memory and flash both hold the new contents, so whatever follows from a lost link sees the new
  // state.
  T_NAV_GROUP_INDEX_vSlotChanged(0, slot);
  T_NAV_NVRAM_vSaveWaypoint(p, static_cast<U16>(slot), FALSE);
  s_vNameLinksGone(old, p);
  s_unlock();
  return TRUE;
}

BOOLEAN T_NAV_bSetGroupSlotEX(NAV_DATA_SPACE* pData, U16 u16Link, const GROUP_SLOT* pSlot) {
  if (pData == nullptr) return T_NAV_bSetGroupSlot(u16Link, pSlot);
  // In a space only the link and the kind are checked. A body that names itself is stored here,
  // and the walk is what would reject it. There is no lock, index or flash step.
  WAYPOINT* p = s_pSpaceSlot(pData, u16Link, false);
  if (p == nullptr || pSlot == nullptr) return FALSE;
  WAYPOINT bytes;
  std::memcpy(&bytes, pSlot, sizeof bytes);
  if (bytes.u8Status != NAV_KIND_GROUP_HEADER && bytes.u8Status != NAV_KIND_GROUP_BODY) return FALSE;
  *p = bytes;
  return TRUE;
}

BOOLEAN T_NAV_bIsNotSharedLink(U16 u16Link) {
  if (u16Link < 0x4000 || NAV_bIsGroupLink(u16Link)) {
    const U32 slot = u16Link < 0x4000 ? NAV_u32Slot(u16Link) : NAV_u32GroupSlotOf(u16Link);
    if (slot > NAV_SHARE_LOCK_SLOT) return FALSE;
    // Waypoints of other banks are read through the network call, and bank 0 is read directly by
    // the next statement. A group link has no bank and refers to bank 0.
    const WAYPOINT* p = u16Link < 0x4000 ? T_NAV_TWR_pGetNetworkWaypoint(slot, static_cast<int>(NAV_u32Bank(u16Link)))
                                         : &T_NAV_TWR_pBank0()[slot];
    if (u16Link < 0x4000 && NAV_u32Bank(u16Link) == 0) p = &T_NAV_TWR_pBank0()[slot];
    return p != nullptr && p->bWpNotShared ? TRUE : FALSE;
  }
  if (NAV_bIsRouteLink(u16Link)) {
    // The mask removes 0x8000 and 0x0800 but keeps bits 12 and 13: 0x8805 gives 5, while 0x9805
    // gives 0x1005. T_NAV_pGetRoute thus receives those bits along with the number.
    const ROUTE* r = T_NAV_pGetRoute(u16Link & 0x37FF);
    return r != nullptr && r->bRtNotShared ? TRUE : FALSE;
  }
  return FALSE;
}

BOOLEAN T_NAV_bGroupCompare(const GROUP_HEADER* pA, const GROUP_HEADER* pB) {
  if (pA == nullptr || pB == nullptr) return FALSE;
  // Parent and first body are left out, so two groups with equal headers match whatever they
  // contain. Hide and not-shared bits do count here, unlike for waypoints.
  return pA->u8Status == pB->u8Status && pA->bHide == pB->bHide && pA->bWpNotShared == pB->bWpNotShared &&
                 pA->u8Icon == pB->u8Icon && pA->u16Depth == pB->u16Depth && pA->u32DateTime == pB->u32DateTime &&
                 s_bSameName(pA->sName, pB->sName, sizeof pA->sName)
             ? TRUE
             : FALSE;
}

U16 T_NAV_u16FindInGroup(COMPARE_STYLE eStyle, const void* pItem, U16 u16GroupLink) {
  if (pItem == nullptr) return NAV_NO_INDEX;
  const WAYPOINT* pHead = s_pGroupWaypoint(u16GroupLink);
  if (pHead == nullptr) return NAV_NO_INDEX;
  U16 found = NAV_NO_INDEX;
  const U16 start = NAV_GroupHeaderOf(pHead).u16FirstBodyIndex;
  // The walk passes the share-lock slot, so both parts of a root chain are searched, and the first
  // match ends it. pItem is cast according to eStyle without a check, so the two must agree.
  const bool ok = s_bWalkGroup(u16GroupLink, start, false, [&](U16 item) {
    switch (eStyle) {
      case FIND_WAYPOINT_IN_GROUP:
        if (NAV_bIsWaypointLink(item)) {
          const WAYPOINT* w = T_NAV_pGetWaypoint(item);  // widens a stored 8-bit name
          if (w != nullptr && s_bSameWaypoint(*w, *static_cast<const WAYPOINT*>(pItem))) found = item;
        }
        break;
      case FIND_GROUPHEADER_IN_GROUP:
        if (NAV_bIsGroupLink(item)) {
          const WAYPOINT* g = s_pGroupWaypoint(item);
          if (g != nullptr) {
            const GROUP_HEADER h = NAV_GroupHeaderOf(g);
            if (T_NAV_bGroupCompare(&h, static_cast<const GROUP_HEADER*>(pItem))) found = item;
          }
        }
        break;
      case FIND_ROUTE_IN_GROUP:
        if (NAV_bIsRouteLink(item)) {
          const ROUTE* r = T_NAV_pGetRoute(item & 0x37FF);
          if (r != nullptr && s_bSameRoute(*r, *static_cast<const ROUTE*>(pItem))) found = item;
        }
        break;
      case FIND_TRACK_IN_GROUP: {
        // Tracks of other units give null and are passed over, so only this unit's tracks can
        // match.
        const TRACK_HEADER* t = s_pOwnTrack(item);
        if (t != nullptr && T_NAV_DATA_bTrackHeaderCompare(t, static_cast<const TRACK_HEADER*>(pItem))) found = item;
        break;
      }
      case FIND_ROVELO_IN_GROUP: {
        const ROVELO_HEADER* v = s_pRovelo(item);
        if (v != nullptr && T_NAV_DATA_bRoveloCompareEX(v, static_cast<const ROVELO_HEADER*>(pItem))) found = item;
        break;
      }
    }
    return found != NAV_NO_INDEX;
  });
  return ok ? found : NAV_NO_INDEX;
}

BOOLEAN T_NAV_bFindRouteInGroup(ROUTE* pRoute, NAV_DATA_SPACE* pData, U16 u16GroupLink) {
  if (pRoute == nullptr) return FALSE;
  const WAYPOINT* pHead = s_pGroupWaypoint(u16GroupLink);
  if (pHead == nullptr) return FALSE;
  bool found = false;
  const bool ok = s_bWalkGroup(u16GroupLink, NAV_GroupHeaderOf(pHead).u16FirstBodyIndex, false, [&](U16 item) {
    if (NAV_bIsRouteLink(item)) {
      const ROUTE* r = T_NAV_pGetRoute(item & 0x37FF);
      // The comparison is given pData together with the caller's route, whereas
      // FIND_ROUTE_IN_GROUP compares waypoint numbers directly. A true result stops the walk, so a
      // later route cannot overwrite it.
      found = r != nullptr && T_NAV_bCompareRoutesEX(r, pRoute, pData);
    }
    return found;
  });
  return ok && found ? TRUE : FALSE;
}

BOOLEAN T_NAV_bHasSameContentLinkInTargetGroup(U16 u16GroupLink, U16 u16LinkToAdd) {
  if (u16GroupLink == NAV_NO_INDEX) return FALSE;
  const WAYPOINT* pHead = s_pGroupWaypoint(u16GroupLink);
  if (pHead == nullptr) return FALSE;
  U16 start = NAV_GroupHeaderOf(pHead).u16FirstBodyIndex;
  // The root chain has a shared part and a not-shared part that begins at the share-lock slot. A
  // not-shared link is compared only with the second part, and the walk below stops a shared
  // link's search before it.
  if (u16GroupLink == T_NAV_GROUP_DATA_nGetRootGroup() && T_NAV_bIsNotSharedLink(u16LinkToAdd)) start = NAV_LINK_SHARE_LOCK;
  bool same = false;
  const T_NAV_TWR_LANGUAGE_HOLD language;  // one read of the language for the whole walk
  const T_NAV_GROUP_INDEX_QUIET quiet;     // this only reads
  // The link kinds exclude one another, so at most one of these five pointers is set. If none is,
  // nothing can match and the answer is FALSE.
  const WAYPOINT* pAddWp = NAV_bIsWaypointLink(u16LinkToAdd) ? T_NAV_pGetWaypoint(u16LinkToAdd) : nullptr;
  const WAYPOINT* pAddGroup = NAV_bIsGroupLink(u16LinkToAdd) ? s_pGroupWaypoint(u16LinkToAdd) : nullptr;
  const ROUTE* pAddRoute = NAV_bIsRouteLink(u16LinkToAdd) ? T_NAV_pGetRoute(u16LinkToAdd & 0x37FF) : nullptr;
  const TRACK_HEADER* pAddTrack = s_pOwnTrack(u16LinkToAdd);
  const ROVELO_HEADER* pAddRovelo = s_pRovelo(u16LinkToAdd);
  // The group-content index answers for a sound chain: the candidates of equal key, each
  // compared as the walk would.
  s_lock();
  // Tracks and recorded tracks are not indexed: their few links are walked.
  const bool indexed = pAddWp != nullptr || pAddGroup != nullptr || pAddRoute != nullptr;
  const NAV_GROUP_CHAIN* pChain =
      T_NAV_TWR_bWideNames() || !indexed ? nullptr : T_NAV_GROUP_INDEX_pChain(u16GroupLink, start);
  if (pChain != nullptr) {
    if (pAddWp != nullptr) {
      // An equal key only narrows the choice; the full comparison decides, so two different
      // waypoints with the same key are not taken for equal.
      NAV_GROUP_CHAIN_vWithKey(pChain, T_NAV_GROUP_INDEX_u64WaypointKey(pAddWp), [&](U16 item) {
        const WAYPOINT* w = NAV_bIsWaypointLink(item) ? T_NAV_pGetWaypoint(item) : nullptr;
        same = same || (w != nullptr && w->u8Status != NAV_KIND_FREE && s_bSameWaypoint(*w, *pAddWp));
      });
    } else if (pAddGroup != nullptr) {
      const GROUP_HEADER b = NAV_GroupHeaderOf(pAddGroup);
      NAV_GROUP_CHAIN_vWithKey(pChain, T_NAV_GROUP_INDEX_u64GroupKey(&b), [&](U16 item) {
        const WAYPOINT* g = NAV_bIsGroupLink(item) ? s_pGroupWaypoint(item) : nullptr;
        if (g == nullptr) return;
        const GROUP_HEADER a = NAV_GroupHeaderOf(g);
        same = same || T_NAV_bGroupCompare(&a, &b);
      });
    } else if (pAddRoute != nullptr) {
      // Routes are listed without a key, so each route in the chain is compared.
      for (U16 item : pChain->routes) {
        const ROUTE* r = T_NAV_pGetRoute(item & 0x37FF);
        same = same || (r != nullptr && s_bSameRoute(*r, *pAddRoute));
      }
    }
    s_unlock();
    return same ? TRUE : FALSE;
  }
  s_unlock();
  const bool ok = s_bWalkGroup(u16GroupLink, start, true, [&](U16 item) {
    // The result is assigned anew for each place, which works because the walk stops at the first
    // true. A place of another kind leaves it false.
    if (pAddWp != nullptr && NAV_bIsWaypointLink(item)) {
      const WAYPOINT* w = T_NAV_pGetWaypoint(item);
      same = w != nullptr && w->u8Status != NAV_KIND_FREE && s_bSameWaypoint(*w, *pAddWp);
    } else if (pAddGroup != nullptr && NAV_bIsGroupLink(item)) {
      const WAYPOINT* g = s_pGroupWaypoint(item);
      if (g != nullptr) {
        const GROUP_HEADER a = NAV_GroupHeaderOf(g), b = NAV_GroupHeaderOf(pAddGroup);
        same = T_NAV_bGroupCompare(&a, &b);
      }
    } else if (pAddRoute != nullptr && NAV_bIsRouteLink(item)) {
      const ROUTE* r = T_NAV_pGetRoute(item & 0x37FF);
      same = r != nullptr && s_bSameRoute(*r, *pAddRoute);
    } else if (pAddTrack != nullptr) {
      const TRACK_HEADER* t = s_pOwnTrack(item);
      same = t != nullptr && T_NAV_DATA_bTrackHeaderCompare(t, pAddTrack);
    } else if (pAddRovelo != nullptr) {
      const ROVELO_HEADER* v = s_pRovelo(item);
      same = v != nullptr && T_NAV_DATA_bRoveloCompareEX(v, pAddRovelo);
    }
    return same;
  });
  // A broken chain answers FALSE, the same as no match, so FALSE does not prove that the group was
  // searched to its end.
  return ok && same ? TRUE : FALSE;
}

BOOLEAN T_NAV_bSameContentLinks(U16 u16Held, U16 u16Add) {
  const T_NAV_TWR_LANGUAGE_HOLD language;
  const T_NAV_GROUP_INDEX_QUIET quiet;  // this only reads
  bool same = false;
  // The kind of the added link selects the comparison, and a held link of another kind gives
  // FALSE. Only the held waypoint is tested for being free, since an emptied slot could otherwise
  // match an equally empty record.
  if (NAV_bIsWaypointLink(u16Add)) {
    const WAYPOINT* a = T_NAV_pGetWaypoint(u16Add);
    const WAYPOINT* w = NAV_bIsWaypointLink(u16Held) ? T_NAV_pGetWaypoint(u16Held) : nullptr;
    same = a != nullptr && w != nullptr && w->u8Status != NAV_KIND_FREE && s_bSameWaypoint(*w, *a);
  } else if (NAV_bIsGroupLink(u16Add)) {
    const WAYPOINT* b = s_pGroupWaypoint(u16Add);
    const WAYPOINT* g = NAV_bIsGroupLink(u16Held) ? s_pGroupWaypoint(u16Held) : nullptr;
    if (b != nullptr && g != nullptr) {
      const GROUP_HEADER x = NAV_GroupHeaderOf(g), y = NAV_GroupHeaderOf(b);
      same = T_NAV_bGroupCompare(&x, &y) != FALSE;
    }
  } else if (NAV_bIsRouteLink(u16Add)) {
    const ROUTE* a = T_NAV_pGetRoute(u16Add & 0x37FF);
    const ROUTE* r = NAV_bIsRouteLink(u16Held) ? T_NAV_pGetRoute(u16Held & 0x37FF) : nullptr;
    same = a != nullptr && r != nullptr && s_bSameRoute(*r, *a);
  } else if (const TRACK_HEADER* a = s_pOwnTrack(u16Add); a != nullptr) {
    // Both links must name tracks of this unit, as headers of other units are not looked up here.
    const TRACK_HEADER* t = s_pOwnTrack(u16Held);
    same = t != nullptr && T_NAV_DATA_bTrackHeaderCompare(t, a);
  } else if (const ROVELO_HEADER* a = s_pRovelo(u16Add); a != nullptr) {
    const ROVELO_HEADER* v = s_pRovelo(u16Held);
    same = v != nullptr && T_NAV_DATA_bRoveloCompareEX(v, a);
  }
  return same ? TRUE : FALSE;
}
